// The pace of play on the real-time machines, counted instead of timed: their processor is a PC
// of a fixed speed whose modelled time is the clock the game reads, kept to a wall clock that
// is a stand-in here. The speed test counts the same on every start whatever the wall clock
// does, a frame lasts 25 modelled milliseconds, and a loop of looks at the keyboard sleeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "game/game.h"
#include "pc/realtime_machine.h"

namespace {

constexpr int64_t kMs = 1'000'000;

// A wall clock that moves only as told: by `drift` at each reading (the host's own time going
// by while the program works) and to the end of each sleep. Counts the sleeps.
class FakeWallClock : public WallClock {
  public:
    explicit FakeWallClock(std::function<int64_t()> drift = {}) : drift_(std::move(drift)) {}

    int64_t NowNs() override {
        if (drift_) nowNs_ += drift_();
        return nowNs_;
    }
    void SleepUntil(int64_t untilNs) override {
        ++sleeps_;
        nowNs_ = std::max(nowNs_, untilNs);
    }
    void SleepUntilKey(int64_t untilNs, Keyboard& keyboard) override {
        EXPECT_FALSE(keyboard.HasKey()) << "a sleep that wakes for a key began with one waiting";
        ++keySleeps_;
        nowNs_ = std::max(nowNs_, untilNs);
    }

    void Advance(int64_t ns) { nowNs_ += ns; }
    int64_t Sleeps() const { return sleeps_ + keySleeps_; }
    int64_t KeySleeps() const { return keySleeps_; }

  private:
    std::function<int64_t()> drift_;
    int64_t nowNs_ = 1'000'000'000'000;  // the host's clock did not start with the program
    int64_t sleeps_ = 0;
    int64_t keySleeps_ = 0;
};

// The real-time machine's processor on a fake wall clock; counts the clock readings.
class PacedMachine : public RealTimeMachine {
  public:
    explicit PacedMachine(WallClock& wall) : RealTimeMachine(wall) {}
    TimeOfDay Clock() override {
        ++readings_;
        return RealTimeMachine::Clock();
    }
    int64_t Readings() const { return readings_; }

  private:
    int64_t readings_ = 0;
};

struct PacedGame {
    explicit PacedGame(std::function<int64_t()> drift = {}) : wall(std::move(drift)) {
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
    // The modelled time one frame takes.
    int64_t FrameNs() {
        const int64_t before = machine.ModelledNs();
        RunFrame(game);
        return machine.ModelledNs() - before;
    }

    FakeWallClock wall;
    PacedMachine machine{wall};
    std::ostringstream standardOutput;
    Dos dos{machine, standardOutput};
    Graph graph{dos};
    Game game{dos, graph};
};

constexpr int64_t kFrameLooksNs = 3 * ModelledProcessor::kKeyboardLookNs;

TEST(Pace, AFrameWaitsTwiceSpeedCountBusyPassesAndLooksThreeTimes) {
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
        PacedGame run;
        run.game.speedCount = c.speedCount;
        EXPECT_EQ(run.FrameNs(), c.passes * ModelledProcessor::kBusyPassNs + kFrameLooksNs)
            << "speedCount " << c.speedCount;
        EXPECT_EQ(run.machine.Readings(), 0) << "a frame reads no clock";
    }
}

TEST(Pace, AClockReadingCostsTheCallAndItsBusyPasses) {
    PacedGame run;
    for (int i = 0; i < 3; ++i) run.dos.GetTime();
    EXPECT_EQ(run.machine.ModelledNs(),
              3 * (ModelledProcessor::kClockReadingNs +
                   Dos::kGetTimeCostPasses * ModelledProcessor::kBusyPassNs));
}

// However the wall clock goes (a host that does the work in no time, a slow one, one whose
// time jumps and stalls under load), the speed test counts from 0:00:00.00 to the first reading
// of second 3 on the modelled clock: the same count on every start.
TEST(Pace, TheSpeedTestCountsTheSameOnEveryStartWhateverTheWallClockDoes) {
    uint32_t seed = 12345;
    auto loaded = [&seed] {
        seed = seed * 1103515245 + 12345;
        const uint32_t r = seed >> 16;
        return r % 50 == 0 ? 200 * kMs : static_cast<int64_t>(r % 20'000) * 1'000;
    };
    const std::function<int64_t()> drifts[] = {
        {},
        [] { return int64_t{3'000}; },
        [] { return 25 * kMs; },  // slower than the model: it never sleeps
        loaded,
    };
    for (size_t i = 0; i < std::size(drifts); ++i) {
        SCOPED_TRACE(i);
        PacedGame run(drifts[i]);
        CalibrateSpeed(run.game);
        EXPECT_EQ(run.game.startSecond, 0);
        EXPECT_EQ(run.game.nowSecond, 3);
        EXPECT_EQ(run.game.testPasses, Real6(37'456));
        EXPECT_EQ(run.game.speedCount, 12'485);
    }
}

// After the speed test a frame lasts 25 modelled milliseconds, 40 pixels a second, whether its
// polls find no key, a steering letter, or an arrow key (a 0 and then its scan code).
TEST(Pace, AFrameLastsTwentyFiveModelledMilliseconds) {
    PacedGame run;
    CalibrateSpeed(run.game);
    struct Case {
        const char* what;
        std::vector<BiosKey> keys;
    };
    const Case cases[] = {
        {"no key", {}},
        {"a letter", {{'q', 0x10}}},
        {"an arrow", {{0, 72}}},
        {"two letters and an arrow", {{'q', 0x10}, {'w', 0x11}, {0, 75}}},
    };
    for (const Case& c : cases) {
        for (BiosKey key : c.keys) run.machine.keyboard.Push(key);
        EXPECT_EQ(run.FrameNs(), 25 * kMs) << c.what;
        EXPECT_FALSE(run.machine.keyboard.HasKey()) << c.what;
    }
}

// A program that looks at the keyboard until a key comes: each look costs modelled time, and
// the processor sleeps (waking for a key) as far as the model ran ahead, once a slice.
TEST(Pace, ALoopOfLooksAtTheKeyboardSleepsInsteadOfSpinning) {
    PacedGame run;
    const int64_t startNs = run.wall.NowNs();
    constexpr int64_t kLooks = 100'000;  // a modelled second
    for (int64_t i = 0; i < kLooks; ++i) ASSERT_FALSE(run.dos.KeyPressed());
    EXPECT_EQ(run.machine.ModelledNs(), kLooks * ModelledProcessor::kKeyboardLookNs);
    EXPECT_EQ(run.wall.KeySleeps(), 1'000 * kMs / ModelledProcessor::kSliceNs);
    EXPECT_EQ(run.wall.Sleeps(), run.wall.KeySleeps());
    EXPECT_EQ(run.wall.NowNs() - startNs, run.machine.ModelledNs()) << "slept to the model";

    // A key waiting: the look sees it at once.
    run.machine.keyboard.Push({' ', 0x39});
    EXPECT_TRUE(run.dos.KeyPressed());
}

// A delay moves the model on and sleeps it out; a wait for a key lets the model's time move on
// with the wall clock, and so does a lag the host could not make up.
TEST(Pace, DelaysAndWaitsMoveTheModelOnWithTheWallClock) {
    PacedGame run;
    run.dos.Delay(200);
    EXPECT_EQ(run.machine.ModelledNs(), 200 * kMs);
    EXPECT_EQ(run.wall.Sleeps(), 1);

    run.wall.Advance(5'000 * kMs);  // the program waited for a key for five seconds
    run.machine.keyboard.Push({'a', 0x1E});
    run.machine.AwaitKey();
    EXPECT_EQ(run.machine.ModelledNs(), 5'200 * kMs);
    const TimeOfDay now = run.dos.GetTime();
    EXPECT_EQ(now.second, 5);
    EXPECT_EQ(now.hundredths, 16);  // the tick that began at 5.163 s

    // The host lost two seconds during busy work: the model catches up at most kMaxLagNs.
    run.wall.Advance(2'000 * kMs);
    const int64_t sleepsBefore = run.wall.Sleeps();
    run.machine.BusyPassesDone(ModelledProcessor::kSliceNs / ModelledProcessor::kBusyPassNs);
    run.machine.BusyPassesDone(ModelledProcessor::kMaxLagNs / ModelledProcessor::kBusyPassNs);
    EXPECT_EQ(run.wall.Sleeps(), sleepsBefore) << "still making up the lag";
    run.machine.BusyPassesDone(ModelledProcessor::kSliceNs / ModelledProcessor::kBusyPassNs);
    EXPECT_EQ(run.wall.Sleeps(), sleepsBefore + 1) << "the lag beyond kMaxLagNs was let go";
}

// A follower with many of the host's looks waiting catches up: its frames run without a sleep,
// and once it has caught up it keeps to the wall clock from where it is, not sleeping out the
// time it ran ahead.
TEST(Pace, CatchingUpRunsWithoutSleepingAndThenKeepsToTheWallClockFromThere) {
    PacedGame run;
    // A frame's work: its busy delay and three looks at the keyboard (a round's players would
    // run into the walls within the frames run here).
    const auto frame = [&run] {
        run.machine.BusyPassesDone(2 * 12'485);
        for (int look = 0; look < 3; ++look) ASSERT_FALSE(run.dos.KeyPressed());
    };
    run.machine.SetCatchingUp(true);
    for (int i = 0; i < 400; ++i) frame();  // 10 modelled seconds
    run.dos.Delay(100);
    EXPECT_EQ(run.wall.Sleeps(), 0);

    run.machine.SetCatchingUp(false);
    const int64_t wallBefore = run.wall.NowNs();
    const int64_t modelBefore = run.machine.ModelledNs();
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_GT(run.wall.Sleeps(), 0);
    const int64_t wallNs = run.wall.NowNs() - wallBefore;
    const int64_t modelNs = run.machine.ModelledNs() - modelBefore;
    EXPECT_LE(std::abs(wallNs - modelNs), ModelledProcessor::kSliceNs)
        << "a second of frames took " << wallNs / kMs << " ms of the wall clock";
}

}  // namespace
