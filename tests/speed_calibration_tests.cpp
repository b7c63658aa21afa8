// CalibrateSpeed on the headless machine's virtual clock, where every reading moves the time
// of day on by a fixed step: the number of passes is then known exactly.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "pc/clock/time_of_day.h"
#include "tests/game_fixture.h"

namespace {

constexpr uint64_t kSecondUs = 1000000;

constexpr uint64_t At(uint64_t hour, uint64_t minute, uint64_t second, uint64_t us = 0) {
    return ((hour * 60 + minute) * 60 + second) * kSecondUs + us;
}

struct Calibrated {
    GameFixture f;
    explicit Calibrated(uint64_t startUs, uint64_t stepUs) : f("", Options(startUs, stepUs)) {
        CalibrateSpeed(f.game);
    }
    static HeadlessOptions Options(uint64_t startUs, uint64_t stepUs) {
        HeadlessOptions options;
        options.clockStartUs = startUs;
        options.clockStepUs = stepUs;
        return options;
    }
};

struct Case {
    const char* what;
    uint64_t startUs, stepUs;
    uint16_t startSecond;
    uint64_t waitReadings;  // readings until one shows second 55 or less, that one included
    int32_t passes;         // readings from the next one on, up to the first of startSecond + 3
    int32_t speedCount;
    uint16_t hour, minute;  // of the last reading
};

const Case kCases[] = {
    // 55.000 is early enough; 58.000 is reading 3000 after it.
    {"starting at second 55", At(12, 0, 55), 1000, 55, 1, 3000, 1000, 12, 0},
    // 57.000 is too late: waits 3000 readings for 12:01:00.000, then 3000 more to 03.000.
    {"starting at second 57", At(12, 0, 57), 1000, 0, 3001, 3000, 1000, 12, 1},
    {"starting at second 59.999", At(12, 0, 59, 999000), 1000, 0, 2, 3000, 1000, 12, 1},
    // Half a second of the first second is gone: 2.5 s to 58.000.
    {"starting half way into second 55", At(12, 0, 55, 500000), 1000, 55, 1, 2500, 833, 12, 0},
    // 2999 passes: the division truncates, 999.67 is 999.
    {"starting at 55.001", At(12, 0, 55, 1000), 1000, 55, 1, 2999, 999, 12, 0},
    // 2.010 s in steps of 7 ms: 287 steps reach 57.999, the 288th 58.006.
    {"steps of 7 ms from 55.990", At(12, 0, 55, 990000), 7000, 55, 1, 288, 96, 12, 0},
    // 56.00, 56.25, ... 60.00 is the 17th reading; 60.25 ... 63.00 are 12 more.
    {"quarter seconds from 56", At(12, 0, 56), 250000, 0, 17, 12, 4, 12, 1},
    // The wait goes past midnight: 00:00:00 to 00:00:03.
    {"over midnight", At(23, 59, 57), 1000, 0, 3001, 3000, 1000, 0, 0},
    {"from the first second of a minute", At(9, 30, 0), 1000, 0, 1, 3000, 1000, 9, 30},
    // The count stops at second 3 exactly, not at the first past it: steps of 7 s from second
    // 0 pass over it (7, 14, ... 56) and meet it a minute on, at 12:01:03, the 9th reading.
    {"steps of 7 s", At(12, 0, 0), 7000000, 0, 1, 9, 3, 12, 1},
};

class SpeedCalibration : public ::testing::TestWithParam<Case> {};

TEST_P(SpeedCalibration, CountsThePassesOfThreeWholeSeconds) {
    const Case& c = GetParam();
    Calibrated run(c.startUs, c.stepUs);
    const Game& game = run.f.game;
    EXPECT_EQ(game.startSecond, c.startSecond);
    EXPECT_EQ(game.nowSecond, c.startSecond + 3);
    EXPECT_EQ(game.testPasses, Real6(c.passes));
    EXPECT_EQ(game.speedCount, c.speedCount);
    EXPECT_EQ(game.hour, c.hour);
    EXPECT_EQ(game.minute, c.minute);
    EXPECT_EQ(run.f.machine.ClockUs(),
              (c.startUs + (c.waitReadings + c.passes) * c.stepUs) % kMicrosPerDay);
}

INSTANTIATE_TEST_SUITE_P(Table, SpeedCalibration, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// The passes from the clock's arithmetic: the first reading at second 55 or less is the start;
// the count is the number of steps from it to the first reading at or past the start of the
// third second after.
int64_t PassesOfTheClock(uint64_t startUs, uint64_t stepUs) {
    uint64_t t = startUs;
    if (t / kSecondUs % 60 > 55) {
        const uint64_t nextMinute = (t / (60 * kSecondUs) + 1) * 60 * kSecondUs;
        t += (nextMinute - t + stepUs - 1) / stepUs * stepUs;
    }
    const uint64_t target = (t / kSecondUs + 3) * kSecondUs;
    return static_cast<int64_t>((target - t + stepUs - 1) / stepUs);
}

TEST(SpeedCalibrationSweep, SpeedCountIsAThirdOfThePassesTheClockAllows) {
    for (uint64_t stepUs : {97u, 1000u, 1234u, 4999u, 33333u, 99999u, 333333u}) {
        for (uint64_t startUs : {At(8, 15, 0), At(8, 15, 30, 123456), At(8, 15, 55, 999999),
                                 At(8, 15, 56), At(8, 15, 58, 500000)}) {
            SCOPED_TRACE("step " + std::to_string(stepUs) + " us from " + std::to_string(startUs));
            const int64_t passes = PassesOfTheClock(startUs, stepUs);
            Calibrated run(startUs, stepUs);
            EXPECT_EQ(run.f.game.testPasses, Real6(static_cast<int32_t>(passes)));
            EXPECT_EQ(run.f.game.speedCount, passes / 3);
        }
    }
}

TEST(SpeedCalibrationScreen, SaysWhatItDoes) {
    Calibrated run(At(12, 0, 0), 1000);
    EXPECT_EQ(run.f.Row(0), "Testando velocidade do computador...");
    EXPECT_EQ(run.f.machine.video.text.CursorRow(), 1);
    EXPECT_EQ(run.f.machine.video.text.CursorColumn(), 0);
    EXPECT_EQ(run.f.Row(1), "");
}

TEST(SpeedCalibrationScreen, LooksAtNoKey) {
    // An empty key script: any look at the keyboard would end the program.
    Calibrated run(At(12, 0, 0), 1000);
    EXPECT_FALSE(run.f.machine.ScriptSpent());
    EXPECT_EQ(run.f.machine.IdleChecks(), 0u);
}

}  // namespace
