#pragma once
// The machine of the window: keys come from the window's thread, the clock is the PC's timer.

#include "platform/realtime_machine.h"

class WindowMachine : public RealTimeMachine {};
