#pragma once
// The processor of a real-time machine: a PC of one fixed speed, whatever the host's. Every busy
// pass, clock reading, look at the keyboard and delay of the program costs a fixed modelled
// time, and the time of day the program reads is that modelled time, from 0:00:00.00 when the
// processor is made (the program's start). The model is kept to the wall clock: where it runs
// ahead, the processor sleeps until the wall clock catches up; where the program waits for a
// key, the model's time moves on with the wall clock. So the game's speed test counts the same
// passes on every start, every frame lasts the same, and nothing spins.
//
// A look at the keyboard never happens more than kLookLeadNs before the wall clock reaches its
// modelled time, nor (while the host keeps up) more than that after it, so a key that comes
// at wall time t is taken by the first look whose modelled time is t or later, as on a PC,
// give or take that: two keys typed a few milliseconds apart during a frame's busy delay are
// both waiting at its first two looks. Busy work and clock readings, which see no key, are
// kept to the wall clock more loosely, once every kSliceNs of the model, sleeping until the
// wall clock reaches the model; so a frame's looks, right after its busy delay, come on time.
// A loop of looks runs up to kLookLeadNs ahead and then sleeps until the wall clock is as far
// past it: one sleep every two kLookLeadNs of the model.
//
// The costs, from the game's own calibration arithmetic. A frame is a busy delay of
// 2 * speedCount passes and three looks at the keyboard; the speed test counts the clock
// readings P after its first (at 0:00:00.00) up to the first that shows second 3, and
// speedCount = P div 3. A reading at modelled time t shows second 3 once t reaches tick 55 of
// the PC timer (55 * 65536 / 1193180 s, which the tick count reaches at 3 020 903 us).
//   - A busy pass costs 1 us, a period PC's load, store and loop (the host does one in about
//     2 ns, so a frame's busy loop is a small fraction of it in real work).
//   - A look at the keyboard (a BIOS keyboard call) costs 10 us.
//   - Frame = 2 * speedCount * 1 us + 3 * 10 us = 25 ms exactly  =>  speedCount = 12 485,
//     so P must be 37 455, 37 456 or 37 457.
//   - A speed-test pass is one DOS time-of-day call: Dos::kGetTimeCostPasses (66) busy passes
//     and the call itself, c. With s = 66 us + c, P = ceil(3 020 903 us / s); P = 37 456, the
//     middle of the three, needs 80.652 05 us <= s < 80.654 20 us: s = 80.653 us, c = 14.653 us.
// A start then plays at 40.0 pixels a second, one pixel a frame, on any host that has the
// small part of a core it needs.

#include <cstdint>

#include "pc/clock/time_of_day.h"
#include "pc/clock/wall_clock.h"

class ModelledProcessor {
  public:
    static constexpr int64_t kBusyPassNs = 1'000;
    static constexpr int64_t kKeyboardLookNs = 10'000;
    static constexpr int64_t kClockReadingNs = 14'653;
    // How far busy work and clock readings run between looks at the wall clock.
    static constexpr int64_t kSliceNs = 10'000'000;
    // How far from its modelled time a look at the keyboard may happen on the wall clock.
    static constexpr int64_t kLookLeadNs = 1'000'000;
    // How far the model may fall behind the wall clock (the host was busy elsewhere) and catch
    // up by running without sleeping; beyond that the lost time is let go.
    static constexpr int64_t kMaxLagNs = 50'000'000;

    // The model starts at 0:00:00.00, now.
    explicit ModelledProcessor(WallClock& wall);

    // The time of day at this moment of the model; the reading then costs its time.
    TimeOfDay Clock();
    void BusyPasses(int64_t passes) { Spend(passes * kBusyPassNs); }
    // A look, before it finds what the buffer holds: it waits for its time on the wall clock.
    void KeyboardLook() {
        Spend(kKeyboardLookNs);
        if (modelNs_ > lookLimitNs_) KeepToWall(kLookLeadNs);
    }
    // A delay: the model moves on by `ms` from the wall clock's time (if it lags behind it),
    // and the processor sleeps until the wall clock has too.
    void Delay(uint16_t ms);
    // The program has waited for a key on the wall clock: the model moves on with it.
    void Waited();

    // While catching up (a follower with much of the host's stream still to play), the
    // processor never sleeps: it lets go of any lead over the wall clock instead, so the
    // model runs as fast as the host can run it and, once caught up, goes on from the wall
    // clock's time without sleeping off what it ran ahead. The modelled time, and so every
    // clock reading and the speed test's count, is the same either way.
    void CatchUp(bool catchingUp) { catchingUp_ = catchingUp; }

    // Modelled nanoseconds since the start.
    int64_t Ns() const { return modelNs_; }

  private:
    void Spend(int64_t ns) {
        modelNs_ += ns;
        if (modelNs_ >= nextCheckNs_) KeepToWall(0);
    }
    // Where the model is ahead of the wall clock by more than `leadNs`, sleeps until the wall
    // clock is `leadNs` past it; lets go of a lag beyond kMaxLagNs.
    void KeepToWall(int64_t leadNs);
    // The wall clock has been read at `wallNs` (on the model's scale) or later: the next
    // checks are due from there.
    void Checked(int64_t wallNs);
    // The wall clock's time on the model's scale.
    int64_t WallNs();

    WallClock& wall_;
    int64_t originNs_;  // the wall clock's reading at the model's 0
    int64_t modelNs_ = 0;
    int64_t nextCheckNs_ = kSliceNs;
    // A look whose modelled time is past this reads the wall clock: up to it, a look is known
    // to be within kLookLeadNs of the wall clock's last reading.
    int64_t lookLimitNs_ = kLookLeadNs;
    bool catchingUp_ = false;
};
