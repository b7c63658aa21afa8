#pragma once
// The machine of the window: its keyboard buffer is filled by the window's thread as key events
// come, so the program only ever looks at the buffer; the clock is the local time of day as the
// PC's timer counts it.

#include "platform/bios_clock.h"
#include "platform/machine.h"

class WindowMachine : public Machine {
  public:
    // The keys are already in the buffer when they come: nothing to do.
    void KeyboardIdle() override {}
    void AwaitKey() override;
    TimeOfDay Clock() override { return ticks_.Now(); }
    void Sleep(uint16_t ms) override;

  private:
    BiosTickClock ticks_;
};
