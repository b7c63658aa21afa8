#include "platform/sdl/window_machine.h"

#include <chrono>
#include <thread>

void WindowMachine::AwaitKey() {
    while (!keyboard.HasKey() && !keyboard.BreakPending())
        keyboard.WaitFor(std::chrono::milliseconds(500));
}

void WindowMachine::Sleep(uint16_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
