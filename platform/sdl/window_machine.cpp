#include "platform/sdl/window_machine.h"

#include <chrono>
#include <ctime>
#include <thread>

void WindowMachine::AwaitKey() {
    while (!keyboard.HasKey() && !keyboard.BreakPending())
        keyboard.WaitFor(std::chrono::milliseconds(500));
}

TimeOfDay WindowMachine::Clock() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto sinceSecond = now - system_clock::from_time_t(seconds);
    const auto hundredths = duration_cast<milliseconds>(sinceSecond).count() / 10;
    return {static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
            static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
            static_cast<uint16_t>(hundredths < 0 ? 0 : hundredths > 99 ? 99 : hundredths)};
}

void WindowMachine::Sleep(uint16_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
