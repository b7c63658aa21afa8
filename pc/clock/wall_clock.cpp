/*
 * NowNs() and SleepUntil() count from the same steady_clock epoch, so a deadline worked out from
 * one can go straight to the other, and changing the system's date moves neither.
 */
#include "pc/clock/wall_clock.h"

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point TimePointAt(int64_t ns) {
    // The cast drops any part of a nanosecond count finer than the clock's own tick.
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns)));
}

}  // namespace

SteadyWallClock& SteadyWallClock::Instance() {
    static SteadyWallClock clock;
    return clock;
}

int64_t SteadyWallClock::NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

void SteadyWallClock::SleepUntil(int64_t untilNs) {
    std::this_thread::sleep_until(TimePointAt(untilNs));
}
