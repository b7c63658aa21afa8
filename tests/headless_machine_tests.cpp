// The headless machine: keys delivered from the key script as the program asks for them,
// `wait` items as looks that find no key, the end of the script, and the virtual clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "pc/scripts/key_script.h"
#include "tests/support/headless_run.h"

namespace {

// Runs small program bodies against a machine whose keys and time are scripted, so the outcomes
// can be checked exactly. RunHeadless takes a body, a key script and sometimes clock options. The
// body leaves what it saw in captured variables, and the returned run gives the exit status, the
// final clock and whether the script ran out. The last test skips the machine and checks how
// script text is parsed into key words and items. The constant here is the clock's default start,
// subtracted to get elapsed time.
constexpr uint64_t kNoonUs = 12ull * 3600 * 1000000;

TEST(HeadlessMachine, AWaitIsThatManyLooksThatFindNoKey) {
    for (uint32_t waits : {0u, 1u, 2u, 3u, 10u}) {
        SCOPED_TRACE(waits);
        // Starts at a value no count can have, so a body that did not run fails even the case of
        // zero waits.
        int emptyLooks = -1;
        HeadlessRun run = RunHeadless(
            [&](Dos& dos) {
                emptyLooks = 0;
                while (!dos.KeyPressed()) ++emptyLooks;
                dos.ReadKey();
            },
            "wait " + std::to_string(waits) + " 'a'");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(emptyLooks, static_cast<int>(waits));
    }
}

TEST(HeadlessMachine, KeysArriveOneAtATimeAsTheProgramAsks) {
    std::vector<int> seen;
    HeadlessRun run = RunHeadless(
        [&](Dos& dos) {
            for (int i = 0; i < 3; ++i) {
                // An extended key takes two ReadKey calls: up gives 0, then its scan code 72.
                // KeyPressed has to answer true between the two halves, which is why two script
                // keys fill three rounds of this loop.
                seen.push_back(dos.KeyPressed());
                seen.push_back(dos.ReadKey());
            }
            seen.push_back(dos.ReadKey());  // a ReadKey needs no KeyPressed before it
        },
        "'x' up 'y'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(seen, (std::vector<int>{true, 'x', true, 0, true, 72, 'y'}));
}

TEST(HeadlessMachine, AReadKeyThatMeetsAWaitPassesOverIt) {
    int key = 0;
    // No KeyPressed call uses up the five looks here, so a ReadKey that stopped at the wait would
    // not get to 'k'.
    HeadlessRun run = RunHeadless([&](Dos& dos) { key = dos.ReadKey(); }, "wait 5 'k'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(key, 'k');
}

TEST(HeadlessMachine, WaitingForAKeyAfterTheScriptsEndEndsTheRunWith124) {
    struct Case {
        const char* what;
        void (*body)(Dos&);
    };
    const Case cases[] = {
        {"KeyPressed",
         [](Dos& dos) {
             while (!dos.KeyPressed()) {
             }
             dos.ReadKey();
             // This loop has no exit of its own: the run has to be ended from inside KeyPressed,
             // or the test would hang.
             while (!dos.KeyPressed()) {
             }
         }},
        {"ReadKey",
         [](Dos& dos) {
             dos.ReadKey();
             dos.ReadKey();
         }},
        {"line input", [](Dos& dos) { dos.ReadInt(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessRun run = RunHeadless(c.body, "'1'");
        EXPECT_EQ(run.status, 124);
        EXPECT_TRUE(run.scriptSpent);
    }
    // Taking the last key is not running out: a body that returns without asking for another ends
    // with its own status 0.
    HeadlessRun finished = RunHeadless([](Dos& dos) { dos.ReadKey(); }, "'1'");
    EXPECT_EQ(finished.status, 0);
    EXPECT_FALSE(finished.scriptSpent);
}

TEST(HeadlessMachine, TheClockMovesByDelaysAndBySteppedReadings) {
    std::vector<TimeOfDay> times;
    HeadlessOptions options;
    options.clockStartUs = (23ull * 3600 + 59 * 60 + 59) * 1000000 + 980000;  // 23:59:59.98
    options.clockStepUs = 5000;
    HeadlessRun run = RunHeadless(
        [&](Dos& dos) {
            times.push_back(dos.GetTime());  // then +5 ms
            times.push_back(dos.GetTime());  // then +5 ms
            // The two readings have moved the clock from .980 to .990, and this delay takes it to
            // 1.020 s, two hundredths into the next day. The second reading, at .985, still shows
            // .98 because hundredths are cut, not rounded.
            dos.Delay(30);
            times.push_back(dos.GetTime());
        },
        "", options);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(times.size(), 3u);
    // Numbers are not padded, so two hundredths print as ".2".
    auto show = [](TimeOfDay t) {
        return std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" +
               std::to_string(t.second) + "." + std::to_string(t.hundredths);
    };
    EXPECT_EQ(show(times[0]), "23:59:59.98");
    EXPECT_EQ(show(times[1]), "23:59:59.98");
    EXPECT_EQ(show(times[2]), "0:0:0.2");  // past midnight: 23:59:59.98 + 40 ms
}

TEST(HeadlessMachine, OnlyDelaysMoveTheClockOfAProgramThatReadsNoTime) {
    HeadlessRun run = RunHeadless(
        [](Dos& dos) {
            dos.Delay(200);
            dos.Delay(1);
        },
        "");
    EXPECT_EQ(run.clockUs - kNoonUs, 201'000u);
}

TEST(KeyScript, NamesTheKeysItTypes) {
    const KeyScript script = ParseKeyScript(
        "'a ' 65 enter esc space bksp tab  # a comment 'with quotes'\n"
        "x1 x255 up down left right f1 f10 break wait 7 wait 0 'b'");
    const std::vector<BiosKey> keys = {
        {'a', 0}, {' ', 0}, {'A', 0}, {13, 0}, {27, 0}, {32, 0}, {8, 0},  {9, 0},   {0, 1},
        {0, 255}, {0, 72},  {0, 80},  {0, 75}, {0, 77}, {0, 59}, {0, 68}, {'b', 0},
    };
    EXPECT_EQ(script.keys, keys);
    using K = ScriptItem::Kind;
    // The break and the wait split the keys into runs: 16 before them and 'b' after. Neither adds
    // a key word, and "wait 0" leaves no item at all, hence four items and not five.
    ASSERT_EQ(script.items.size(), 4u);
    EXPECT_EQ(script.items[0].kind, K::Keys);
    EXPECT_EQ(script.items[0].count, 16u);
    EXPECT_EQ(script.items[1].kind, K::Break);
    EXPECT_EQ(script.items[2].kind, K::Wait);
    EXPECT_EQ(script.items[2].count, 7u);
    EXPECT_EQ(script.items[3].kind, K::Keys);
    EXPECT_EQ(script.items[3].count, 1u);
}

}  // namespace
