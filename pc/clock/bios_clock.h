#pragma once
// The time of day as a PC keeps it: the timer's tick count since midnight, 18.2 ticks a second,
// and DOS's reading of it.
//
// The real-time machines' count starts at 0 (0:00:00.00) with the program, as on the first PCs,
// which had no battery clock and began their day when switched on. The programs read only the
// clock's seconds, and the game's speed test counts from its first reading to the third second
// after: from midnight that is always three whole seconds, so every start plays at the same pace.

#include <cstdint>

#include "pc/clock/time_of_day.h"

// The PC timer runs at 1193180 Hz and ticks every 65536 counts.
inline constexpr uint64_t kTimerHz = 1193180;
inline constexpr uint64_t kCountsPerTick = 65536;

// DOS's reading of a tick count as hour, minute, second and hundredths.
TimeOfDay TicksToTimeOfDay(uint32_t ticks);
// The tick count at `micros` microseconds after midnight (the count wraps after a day).
uint32_t TicksAt(uint64_t micros);
