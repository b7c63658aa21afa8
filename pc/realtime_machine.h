#pragma once
// A machine that runs in real time beside the program: its keyboard buffer is filled from
// another thread as key events come, so the program only ever looks at the buffer; the clock is
// the PC timer's tick count; Delay sleeps. The window and the web page are such machines.

#include "pc/bios_clock.h"
#include "pc/machine.h"

class RealTimeMachine : public Machine {
  public:
    // The keys are already in the buffer when they come: nothing to do.
    void KeyboardIdle() override {}
    void AwaitKey() override;
    TimeOfDay Clock() override { return ticks_.Now(); }
    void Sleep(uint16_t ms) override;

  private:
    BiosTickClock ticks_;
};
