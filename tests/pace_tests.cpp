// The pace of play on the real-time machines, counted instead of timed: their processor is a PC
// of a fixed speed whose modelled time is the clock the game reads, kept to a wall clock that
// is a stand-in here. The speed test counts the same on every start whatever the wall clock
// does, a frame lasts 25 modelled milliseconds, and a loop of looks at the keyboard sleeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "game/game.h"
#include "pc/realtime_machine.h"

namespace {

constexpr int64_t kMs = 1'000'000;

// A wall clock that moves only as told: by `drift` at each reading (the host's own time going
// by while the program works) and to the end of each sleep. Counts the sleeps. Keys told to
// arrive at a moment go into the keyboard once the clock has reached it, as a typist's would.
class FakeWallClock : public WallClock {
  public:
    // The clock's reading when the test starts: the model's 0, while the model never lags.
    static constexpr int64_t kStartNs = 1'000'000'000'000;

    explicit FakeWallClock(std::function<int64_t()> drift = {}) : drift_(std::move(drift)) {}

    int64_t NowNs() override {
        if (drift_) nowNs_ += drift_();
        Deliver();
        return nowNs_;
    }
    void SleepUntil(int64_t untilNs) override {
        ++sleeps_;
        nowNs_ = std::max(nowNs_, untilNs);
        Deliver();
    }

    void Advance(int64_t ns) { nowNs_ += ns; }
    // The reading now, without drift or deliveries: where a look happened.
    int64_t PeekNs() const { return nowNs_; }
    // `key` arrives in `keyboard` when the clock reaches `atNs`; arrivals told in order.
    void Arrive(Keyboard& keyboard, int64_t atNs, BiosKey key) {
        keyboard_ = &keyboard;
        arrivals_.push_back({atNs, key});
    }
    int64_t Sleeps() const { return sleeps_; }

  private:
    struct Arrival {
        int64_t atNs;
        BiosKey key;
    };
    void Deliver() {
        while (!arrivals_.empty() && arrivals_.front().atNs <= nowNs_) {
            keyboard_->Push(arrivals_.front().key);
            arrivals_.pop_front();
        }
    }

    std::function<int64_t()> drift_;
    int64_t nowNs_ = kStartNs;  // the host's clock did not start with the program
    int64_t sleeps_ = 0;
    Keyboard* keyboard_ = nullptr;
    std::deque<Arrival> arrivals_;
};

// The real-time machine's processor on a fake wall clock; counts the clock readings, and notes
// each look at the keyboard (its modelled time and the wall clock's when it happened) and the
// look after which each key was taken.
class PacedMachine : public RealTimeMachine {
  public:
    struct Look {
        int64_t modelNs;
        int64_t wallNs;  // since the model's 0
    };
    struct Taken {
        size_t look;
        BiosKey key;
    };

    explicit PacedMachine(FakeWallClock& wall) : RealTimeMachine(wall), wall_(wall) {}
    TimeOfDay Clock() override {
        ++readings_;
        return RealTimeMachine::Clock();
    }
    void KeyboardLooked() override {
        RealTimeMachine::KeyboardLooked();
        looks_.push_back({ModelledNs(), wall_.PeekNs() - FakeWallClock::kStartNs});
    }
    void KeyTaken(BiosKey key) override { taken_.push_back({looks_.size() - 1, key}); }

    int64_t Readings() const { return readings_; }
    const std::vector<Look>& Looks() const { return looks_; }
    const std::vector<Taken>& TakenKeys() const { return taken_; }
    using RealTimeMachine::CatchUp;
    using RealTimeMachine::FollowLook;

  private:
    FakeWallClock& wall_;
    int64_t readings_ = 0;
    std::vector<Look> looks_;
    std::vector<Taken> taken_;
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

// How far the looks ran ahead of the wall clock at most: the modelled time of a look less the
// wall clock's when it happened; and how far behind it.
int64_t MostAheadNs(const std::vector<PacedMachine::Look>& looks) {
    int64_t most = INT64_MIN;
    for (const auto& look : looks) most = std::max(most, look.modelNs - look.wallNs);
    return most;
}
int64_t MostBehindNs(const std::vector<PacedMachine::Look>& looks) {
    int64_t most = INT64_MIN;
    for (const auto& look : looks) most = std::max(most, look.wallNs - look.modelNs);
    return most;
}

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
    // A follower catching up with its host's stream (it runs ahead of the wall clock) counts
    // as its host did.
    for (size_t i = 0; i < 2 * std::size(drifts); ++i) {
        SCOPED_TRACE(i);
        PacedGame run(drifts[i % std::size(drifts)]);
        run.machine.CatchUp(i >= std::size(drifts));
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
// the processor sleeps as far as the model ran ahead, each look within kLookLeadNs of its time
// on the wall clock, and sleeping once every two of them, not at every look.
TEST(Pace, ALoopOfLooksAtTheKeyboardSleepsInsteadOfSpinning) {
    PacedGame run;
    const int64_t startNs = run.wall.NowNs();
    constexpr int64_t kLooks = 100'000;  // a modelled second
    constexpr int64_t kLeadNs = ModelledProcessor::kLookLeadNs;
    for (int64_t i = 0; i < kLooks; ++i) ASSERT_FALSE(run.dos.KeyPressed());
    EXPECT_EQ(run.machine.ModelledNs(), kLooks * ModelledProcessor::kKeyboardLookNs);
    EXPECT_LE(run.wall.Sleeps(), 1'000 * kMs / (2 * kLeadNs));
    EXPECT_GE(run.wall.Sleeps(), 1'000 * kMs / (2 * kLeadNs + ModelledProcessor::kKeyboardLookNs));
    EXPECT_LE(std::abs(run.wall.NowNs() - startNs - run.machine.ModelledNs()), kLeadNs)
        << "slept to the model";
    EXPECT_LE(MostAheadNs(run.machine.Looks()), kLeadNs);
    EXPECT_LE(MostBehindNs(run.machine.Looks()), kLeadNs);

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

// A delay lasts its whole length on the wall clock from where the wall clock is, also when the
// model had fallen behind it (the host was busy elsewhere): the lag is not taken from the delay.
TEST(Pace, ADelayAfterTheModelFellBehindLastsItsWholeLengthOnTheWallClock) {
    PacedGame run;
    run.wall.Advance(30 * kMs);  // behind by 30 ms, within what the model makes up
    const int64_t before = run.wall.PeekNs();
    run.dos.Delay(100);
    EXPECT_EQ(run.wall.PeekNs() - before, 100 * kMs);
    EXPECT_EQ(run.machine.ModelledNs(), run.wall.PeekNs() - FakeWallClock::kStartNs);
}

// A follower whose look had to wait for its host's stream: the wait was on the wall clock, so
// afterwards the model stands at the wall clock's time, as after a wait for a key.
TEST(Pace, AfterALookThatWaitedForTheStreamTheModelIsAtTheWallClocksTime) {
    // A stream that has nothing ready: each look waits 3 s for it.
    class SlowStream : public LookFollower {
      public:
        explicit SlowStream(FakeWallClock& wall) : wall_(wall) {}
        Step Idle(Keyboard&) override {
            wall_.Advance(3'000 * kMs);
            return Step::Wait;
        }
        Step Await(Keyboard& keyboard) override { return Idle(keyboard); }
        bool BreakLooked(Keyboard&) override { return false; }
        void RoundEnded(const Framebuffer&) override {}
        void ProgramEnded(int, uint64_t) override {}
        std::optional<int> HostsEnd() const override { return std::nullopt; }
        Backlog Waiting() const override { return {0, false}; }

      private:
        FakeWallClock& wall_;
    };
    PacedGame run;
    SlowStream stream(run.wall);
    run.machine.FollowLook(stream, false);
    EXPECT_EQ(run.machine.ModelledNs(), 3'000 * kMs);
    run.machine.FollowLook(stream, true);
    EXPECT_EQ(run.machine.ModelledNs(), 6'000 * kMs);
}

// A follower far behind its host's stream runs frames as fast as the host runs them, never
// sleeping, and once caught up plays on at the model's pace from the wall clock's time, with
// nothing of what it ran ahead to sleep off.
TEST(Pace, CatchingUpRunsAheadOfTheWallClockWithoutSleeping) {
    PacedGame run;
    CalibrateSpeed(run.game);
    // A frame's work, 25 modelled milliseconds, without the game's moves (which would end the
    // round within ten seconds).
    const auto frames = [&run](int count) {
        for (int frame = 0; frame < count; ++frame) {
            run.machine.BusyPassesDone(2 * int64_t{run.game.speedCount});
            for (int poll = 0; poll < 3; ++poll) run.machine.KeyboardLooked();
        }
    };
    const int64_t sleepsBefore = run.wall.Sleeps();
    const int64_t wallBefore = run.wall.NowNs();
    const int64_t modelBefore = run.machine.ModelledNs();
    run.machine.CatchUp(true);
    frames(400);  // ten modelled seconds
    run.dos.Delay(500);
    EXPECT_EQ(run.machine.ModelledNs() - modelBefore, 10'500 * kMs);
    EXPECT_EQ(run.wall.Sleeps(), sleepsBefore);
    EXPECT_EQ(run.wall.NowNs(), wallBefore) << "the wall clock did not move: no time was slept";

    run.machine.CatchUp(false);
    frames(40);  // one modelled second
    EXPECT_GT(run.wall.Sleeps(), sleepsBefore);
    EXPECT_GE(run.wall.NowNs() - wallBefore, 1'000 * kMs - ModelledProcessor::kSliceNs);
    EXPECT_LE(run.wall.NowNs() - wallBefore, 1'000 * kMs)
        << "slept one second's frames, not the ten and a half run ahead";
}

// Keys typed at chosen moments of a round: each is taken by the first of the frame's three looks
// whose modelled time it came by, as on a PC, where the looks come at the end of each 25 ms
// frame, 10 us apart, the second before the look-ahead and the third after the move. So two
// keys typed a few milliseconds apart during a frame are both taken in it, and Right then Down
// turns the player back into its own trail.
TEST(Pace, AKeyIsTakenByTheFirstLookOfTheFrameAfterItCame) {
    constexpr int64_t kUs = 1'000;
    struct Arrival {
        int64_t atNs;  // from the start of the first frame
        char key;
    };
    struct Place {
        size_t frame;
        size_t look;  // 1, 2 or 3
    };
    struct Case {
        const char* what;
        std::vector<Arrival> arrivals;
        std::vector<Place> taken;
        bool crashes;  // player 1 rides into its own trail in the second frame
    };
    // The first frame's looks end at 24.98, 24.99 and 25.00 ms; each frame lasts 25 ms.
    const Case cases[] = {
        {"Right then Down 2 ms apart", {{35 * kMs, 'd'}, {37 * kMs, 's'}}, {{1, 1}, {1, 2}}, true},
        {"Right then Down 0.5 ms apart, late in the frame",
         {{49 * kMs, 'd'}, {49'500 * kUs, 's'}},
         {{1, 1}, {1, 2}},
         true},
        {"three keys in one frame",
         {{1 * kMs, 'w'}, {2 * kMs, 'x'}, {3 * kMs, 'y'}},
         {{0, 1}, {0, 2}, {0, 3}},
         false},
        {"a key just before the frame's first look", {{24'900 * kUs, 'x'}}, {{0, 1}}, false},
        {"a key just after the frame's last look", {{25'001 * kUs, 'x'}}, {{1, 1}}, false},
        {"Right, then Down in the next frame",
         {{30 * kMs, 'd'}, {60 * kMs, 's'}},
         {{1, 1}, {2, 1}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PacedGame run;
        CalibrateSpeed(run.game);
        run.game.settings.keys[1] = {0, 'w', 'd', 's', 'a'};
        run.game.playerCount = run.game.aliveCount = 3;  // one crash does not end the round
        run.game.x[3] = 300;
        run.game.y[3] = 400;
        run.game.dir[3] = Up;
        run.game.alive[3] = 1;
        const int64_t firstFrameNs = run.machine.ModelledNs();
        for (const Arrival& a : c.arrivals)
            run.wall.Arrive(run.machine.keyboard, FakeWallClock::kStartNs + firstFrameNs + a.atNs,
                            {static_cast<uint8_t>(a.key), 0});
        for (int frame = 0; frame < 4; ++frame) run.FrameNs();

        const auto& looks = run.machine.Looks();
        ASSERT_EQ(looks.size(), 12u);
        EXPECT_LE(MostAheadNs(looks), kMs) << "a look ran ahead of the wall clock";
        EXPECT_LE(MostBehindNs(looks), kMs) << "a look lagged the wall clock";
        const auto& taken = run.machine.TakenKeys();
        ASSERT_EQ(taken.size(), c.taken.size());
        for (size_t i = 0; i < taken.size(); ++i) {
            EXPECT_EQ(taken[i].key.ch, c.arrivals[i].key);
            EXPECT_EQ(taken[i].look / 3, c.taken[i].frame) << "key " << i;
            EXPECT_EQ(taken[i].look % 3 + 1, c.taken[i].look) << "key " << i;
        }
        EXPECT_EQ(run.game.alive[1] == 0, c.crashes);
    }
}

// A loop of looks at the keyboard (the results screen's) takes a key at a look whose modelled
// time is within a millisecond of its coming, wherever it comes.
TEST(Pace, ALoopOfLooksTakesAKeyWithinAMillisecondOfItsComing) {
    const int64_t arrivals[] = {7'345'600, 10'000'000, 10'005'000, 123'456'789};
    for (const int64_t atNs : arrivals) {
        SCOPED_TRACE(atNs);
        PacedGame run;
        run.wall.Arrive(run.machine.keyboard, FakeWallClock::kStartNs + atNs, {' ', 0x39});
        while (!run.dos.KeyPressed()) {
        }
        const int64_t lookNs = run.machine.Looks().back().modelNs;
        EXPECT_GE(lookNs, atNs - kMs);
        EXPECT_LE(lookNs, atNs + kMs + ModelledProcessor::kKeyboardLookNs);
        EXPECT_LE(MostAheadNs(run.machine.Looks()), kMs) << "a look ran ahead of the wall clock";
        EXPECT_LE(MostBehindNs(run.machine.Looks()), kMs) << "a look lagged the wall clock";
    }
}

}  // namespace
