#pragma once
// The time of day as a PC keeps it: the timer's tick count since midnight, 18.2 ticks a
// second, kept up to date by a thread of its own so that reading it costs the program's thread
// next to nothing, as reading the BIOS data area did.
//
// The count starts at 0 (0:00:00.00) when the clock is made, as on the first PCs, which had no
// battery clock and began their day when switched on. The programs read only the clock's
// seconds, and the game's speed test counts from its first reading to the third second after:
// from midnight that is always three whole seconds, so every start plays at the same pace.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "pc/machine.h"

// The PC timer runs at 1193180 Hz and ticks every 65536 counts.
inline constexpr uint64_t kTimerHz = 1193180;
inline constexpr uint64_t kCountsPerTick = 65536;

// DOS's reading of a tick count as hour, minute, second and hundredths.
TimeOfDay TicksToTimeOfDay(uint32_t ticks);
// The tick count at `micros` microseconds after midnight (the count wraps after a day).
uint32_t TicksAt(uint64_t micros);

class BiosTickClock {
  public:
    BiosTickClock();
    ~BiosTickClock();
    BiosTickClock(const BiosTickClock&) = delete;
    BiosTickClock& operator=(const BiosTickClock&) = delete;

    uint32_t Ticks() const { return ticks_.load(std::memory_order_relaxed); }
    TimeOfDay Now() const { return TicksToTimeOfDay(Ticks()); }

  private:
    void Run();
    // Microseconds since the clock was made: its midnight.
    uint64_t MicrosSinceStart() const;

    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<uint32_t> ticks_{0};
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread thread_;
};
