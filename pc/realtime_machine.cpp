/*
 * Waits in half-second slices until a key or a break is pending, then tells the modelled
 * processor.
 */
#include "pc/realtime_machine.h"

#include <chrono>

void RealTimeMachine::AwaitKey() {
    while (!keyboard.HasKey() && !keyboard.BreakPending())
        keyboard.WaitFor(std::chrono::milliseconds(500));
    Waited();
}
