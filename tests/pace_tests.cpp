// The pace of play, counted instead of timed: a frame waits 2 * speedCount busy passes, a clock
// reading costs Dos::kGetTimeCostPasses of them, and on a machine whose clock is moved only by
// that work the speed test and a frame come out at 40 frames a second.

#include <gtest/gtest.h>

#include <sstream>

#include "game/game.h"
#include "pc/bios_clock.h"

namespace {

// What a speed-test pass costs besides the clock reading's modelled work, in busy passes: the
// Real6 addition, the comparison, the tick read and the calls. pace_bench measures it as its
// ratio less Dos::kGetTimeCostPasses (14.5 on average on x86_64 with g++ -O2).
constexpr int64_t kRestOfASpeedTestPass = 15;

// A processor and nothing else: its BIOS clock, started at midnight, moves on by one
// microsecond for each busy pass the program reports and by kRestOfASpeedTestPass for each
// reading. The keyboard never has a key.
class CountingMachine : public Machine {
  public:
    void KeyboardIdle() override {}
    void AwaitKey() override { throw ProgramEnd{124}; }
    TimeOfDay Clock() override {
        ++readings_;
        micros_ += kRestOfASpeedTestPass;
        return TicksToTimeOfDay(TicksAt(micros_));
    }
    void Sleep(uint16_t ms) override { micros_ += ms * 1000ull; }
    void BusyPassesDone(int64_t passes) override {
        busyPasses_ += passes;
        micros_ += static_cast<uint64_t>(passes);
    }

    int64_t BusyPasses() const { return busyPasses_; }
    int64_t Readings() const { return readings_; }
    uint64_t Micros() const { return micros_; }

  private:
    int64_t busyPasses_ = 0;
    int64_t readings_ = 0;
    uint64_t micros_ = 0;
};

struct CountedGame {
    CountedGame() {
        int16_t driver = Graph::kVga, mode = Graph::kVgaHi;
        graph.InitGraph(driver, mode, ".");
        game.screenWidth = 640;
        game.screenHeight = 480;
        game.playerCount = game.aliveCount = 2;
        for (int p = 1; p <= 2; ++p) {
            game.x[p] = static_cast<int16_t>(100 * p);
            game.y[p] = 400;
            game.dir[p] = Up;
            game.alive[p] = 1;
        }
        game.step = 1;
    }
    // The busy passes and the virtual time one frame takes.
    int64_t FramePasses() {
        const int64_t before = machine.BusyPasses();
        RunFrame(game);
        return machine.BusyPasses() - before;
    }

    CountingMachine machine;
    std::ostringstream standardOutput;
    Dos dos{machine, standardOutput};
    Graph graph{dos};
    Game game{dos, graph};
};

TEST(Pace, AFrameWaitsTwiceSpeedCountBusyPasses) {
    struct Case {
        int32_t speedCount;
        int64_t passes;
    };
    const Case cases[] = {
        {0, 0},
        {1, 2},
        {1000, 2000},
        {123457, 246914},
        {-3, 0},
        // 2 * 2^30 does not fit the signed 32-bit count: it wraps below 1, and there is no wait.
        {1 << 30, 0},
    };
    for (const Case& c : cases) {
        CountedGame run;
        run.game.speedCount = c.speedCount;
        EXPECT_EQ(run.FramePasses(), c.passes) << "speedCount " << c.speedCount;
        EXPECT_EQ(run.machine.Readings(), 0) << "a frame reads no clock";
    }
}

TEST(Pace, AClockReadingCostsItsModelledPasses) {
    CountedGame run;
    for (int i = 0; i < 3; ++i) run.dos.GetTime();
    EXPECT_EQ(run.machine.BusyPasses(), 3 * Dos::kGetTimeCostPasses);
}

// The speed test from midnight counts to 0:00:03.02 (tick 55, the first that shows second 3,
// at 3.0209 s);
// a frame then waits 2 * speedCount passes. With the modelled cost of a reading that is 25 ms,
// one pixel 40 times a second, whatever a busy pass takes.
TEST(Pace, FromMidnightTheGamePlaysFortyFramesASecond) {
    CountedGame run;
    CalibrateSpeed(run.game);
    EXPECT_EQ(run.game.startSecond, 0);
    EXPECT_EQ(run.game.nowSecond, 3);
    constexpr uint64_t kTick55Us = (55 * kCountsPerTick * 1'000'000 + kTimerHz - 1) / kTimerHz;
    const uint64_t countedUs = run.machine.Micros();
    EXPECT_GE(countedUs, kTick55Us);
    EXPECT_LT(countedUs, kTick55Us + Dos::kGetTimeCostPasses + kRestOfASpeedTestPass);

    const uint64_t before = run.machine.Micros();
    const int64_t passes = run.FramePasses();
    const uint64_t frameUs = run.machine.Micros() - before;
    EXPECT_EQ(passes, 2 * static_cast<int64_t>(run.game.speedCount));
    EXPECT_NEAR(1e6 / static_cast<double>(frameUs), 40.0, 0.4)
        << "frame " << frameUs << " us, speedCount " << run.game.speedCount;
}

}  // namespace
