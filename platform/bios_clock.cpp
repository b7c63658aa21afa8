/*
 * Keeps a BIOS tick count in step with the host's local time. The constructor starts a thread on
 * Run, which stores the count in ticks_, sleeps to the next tick and reads the time afresh, so
 * errors do not add up. The destructor stops the thread and joins it.
 */
#include "platform/bios_clock.h"

#include <chrono>
#include <ctime>

namespace {

// Microseconds since local midnight.
uint64_t LocalMicros() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() %
        1000000;
    if (micros < 0) micros += 1000000;
    return (static_cast<uint64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) *
               1000000 +
           static_cast<uint64_t>(micros);
}

}  // namespace

uint32_t TicksAt(uint64_t micros) {
    // The remainder makes the count start again at midnight; multiplying before dividing keeps the
    // fraction of a tick.
    return static_cast<uint32_t>(micros % kMicrosPerDay * kTimerHz / (kCountsPerTick * 1000000));
}

TimeOfDay TicksToTimeOfDay(uint32_t ticks) {
    return TimeOfDayAt(static_cast<uint64_t>(ticks) * kCountsPerTick * 100 / kTimerHz);
}

BiosTickClock::BiosTickClock() : ticks_(TicksAt(LocalMicros())), thread_([this] { Run(); }) {}

BiosTickClock::~BiosTickClock() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so Run cannot miss the wake between its test and its sleep.
        stopping_ = true;
    }
    stop_.notify_all();
    thread_.join();
}

void BiosTickClock::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        uint64_t micros = LocalMicros();
        uint32_t ticks = TicksAt(micros);
        ticks_.store(ticks, std::memory_order_relaxed);
        // Wake just after the next tick is due.
        uint64_t nextTick = static_cast<uint64_t>(ticks) + 1;
        // Rounded up, which gives the first microsecond at which TicksAt counts the next tick.
        uint64_t dueMicros = (nextTick * kCountsPerTick * 1000000 + kTimerHz - 1) / kTimerHz;
        auto wait = std::chrono::microseconds(dueMicros > micros ? dueMicros - micros : 0) +
                    std::chrono::microseconds(200);
        stop_.wait_for(lock, wait, [this] { return stopping_; });
    }
}
