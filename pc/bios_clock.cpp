/*
 * Turns elapsed time into timer ticks and ticks into clock time, and runs a thread that stores the
 * current count. Readers take that count from an atomic without locking; the mutex guards only the
 * stop flag.
 */
#include "pc/bios_clock.h"

uint32_t TicksAt(uint64_t micros) {
    return static_cast<uint32_t>(micros % kMicrosPerDay * kTimerHz / (kCountsPerTick * 1000000));
}

TimeOfDay TicksToTimeOfDay(uint32_t ticks) {
    return TimeOfDayAt(static_cast<uint64_t>(ticks) * kCountsPerTick * 100 / kTimerHz);
}

BiosTickClock::BiosTickClock() : thread_([this] { Run(); }) {}

uint64_t BiosTickClock::MicrosSinceStart() const {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - start_)
                                     .count());
}

BiosTickClock::~BiosTickClock() {
    {
        // Setting the flag under the lock keeps Run from missing the wake between its check and
        // its wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    thread_.join();
}

void BiosTickClock::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        uint64_t micros = MicrosSinceStart() % kMicrosPerDay;
        uint32_t ticks = TicksAt(micros);
        ticks_.store(ticks, std::memory_order_relaxed);
        // Wake just after the next tick is due.
        uint64_t nextTick = static_cast<uint64_t>(ticks) + 1;
        // Rounded up, as a wake rounded down comes too early: tick 1 is due at 54925.49, so 54926.
        uint64_t dueMicros = (nextTick * kCountsPerTick * 1000000 + kTimerHz - 1) / kTimerHz;
        auto wait = std::chrono::microseconds(dueMicros > micros ? dueMicros - micros : 0) +
                    std::chrono::microseconds(200);
        stop_.wait_for(lock, wait, [this] { return stopping_; });
    }
}
