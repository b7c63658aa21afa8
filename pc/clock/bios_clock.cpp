/*
 * Integer conversions that round down: one second gives 18 ticks, which read back as 0.98 s.
 */
#include "pc/clock/bios_clock.h"

uint32_t TicksAt(uint64_t micros) {
    return static_cast<uint32_t>(micros % kMicrosPerDay * kTimerHz / (kCountsPerTick * 1000000));
}

TimeOfDay TicksToTimeOfDay(uint32_t ticks) {
    return TimeOfDayAt(static_cast<uint64_t>(ticks) * kCountsPerTick * 100 / kTimerHz);
}
