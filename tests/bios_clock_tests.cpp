// The PC timer's tick count and DOS's reading of it as a time of day.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "pc/clock/bios_clock.h"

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

}  // namespace
