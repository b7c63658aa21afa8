// The PC timer's tick count and DOS's reading of it as a time of day, and a clock that begins
// its day at midnight when it is made.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "pc/bios_clock.h"

namespace {

std::string Show(TimeOfDay t) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", t.hour, t.minute, t.second,
                  t.hundredths);
    return text;
}

TEST(BiosClock, ATickCountReadsAsTheTimeOfDayItStartedAt) {
    struct Case {
        uint64_t micros;  // since midnight
        uint32_t ticks;
        const char* shown;
    };
    constexpr uint64_t kSecond = 1000000;
    const Case cases[] = {
        {0, 0, "00:00:00.00"},
        {kSecond, 18, "00:00:00.98"},  // tick 18 began 0.989 s after midnight
        {kSecond + 50000, 19, "00:00:01.04"},
        {3020902, 54, "00:00:02.96"},
        {3020903, 55, "00:00:03.02"},  // the first tick of second 3, the speed test's end
        {12 * 3600 * kSecond, 786520, "11:59:59.99"},  // noon's tick began just before it
        {kMicrosPerDay - 1, 1573040, "23:59:59.99"},
        {kMicrosPerDay, 0, "00:00:00.00"},  // a new day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.micros);
        EXPECT_EQ(TicksAt(c.micros), c.ticks);
        EXPECT_EQ(Show(TicksToTimeOfDay(c.ticks)), c.shown);
    }
}

TEST(BiosClock, StartsAtMidnight) {
    BiosTickClock clock;
    const TimeOfDay now = clock.Now();
    EXPECT_EQ(now.hour, 0);
    EXPECT_EQ(now.minute, 0);
    EXPECT_EQ(now.second, 0);
}

// The count moves by itself, tick after tick, never back: polled until three ticks have passed
// (a sixth of a second), giving up only after 2000 polls 10 ms apart.
TEST(BiosClock, TicksOnByItself) {
    BiosTickClock clock;
    uint32_t last = clock.Ticks();
    for (int poll = 0; poll < 2000 && last < 3; ++poll) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const uint32_t now = clock.Ticks();
        EXPECT_GE(now, last);
        last = now;
    }
    EXPECT_GE(last, 3u);
    EXPECT_NE(Show(clock.Now()), "00:00:00.00");
}

}  // namespace
