#include "pc/realtime_machine.h"

#include <chrono>
#include <thread>

void RealTimeMachine::AwaitKey() {
    while (!keyboard.HasKey() && !keyboard.BreakPending())
        keyboard.WaitFor(std::chrono::milliseconds(500));
}

void RealTimeMachine::Sleep(uint16_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
