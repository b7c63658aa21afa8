#pragma once
// The time of day as DOS gives it to a program, and the one reading of a count of hundredths
// since midnight as hours, minutes, seconds and hundredths.

#include <cstdint>

struct TimeOfDay {
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t hundredths = 0;
};

inline constexpr uint64_t kMicrosPerDay = 24ull * 3600 * 1000000;

// The time of day `hundredths` hundredths of a second after midnight (less than a day).
constexpr TimeOfDay TimeOfDayAt(uint64_t hundredths) {
    return {static_cast<uint16_t>(hundredths / 360000),
            static_cast<uint16_t>(hundredths / 6000 % 60),
            static_cast<uint16_t>(hundredths / 100 % 60), static_cast<uint16_t>(hundredths % 100)};
}
