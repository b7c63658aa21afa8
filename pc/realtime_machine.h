#pragma once
// A machine that runs in real time beside the program: its keyboard buffer is filled from
// another thread as key events come, so the program only ever looks at the buffer; its
// processor is a PC of a fixed speed kept to the wall clock (modelled_processor.h), whose
// modelled time is the time of day. The window and the web page are such machines.

#include "pc/machine.h"
#include "pc/modelled_processor.h"
#include "pc/wall_clock.h"

class RealTimeMachine : public Machine {
  public:
    // The processor is kept to `wall`: the host's clock, or a test's.
    explicit RealTimeMachine(WallClock& wall = SteadyWallClock::Instance())
        : processor_(wall, keyboard) {}

    // The keys are already in the buffer when they come: nothing to do.
    void KeyboardIdle() override {}
    void KeyboardLooked() override { processor_.KeyboardLook(); }
    void AwaitKey() override;
    TimeOfDay Clock() override { return processor_.Clock(); }
    void Sleep(uint16_t ms) override { processor_.Delay(ms); }
    void BusyPassesDone(int64_t passes) override { processor_.BusyPasses(passes); }

    // Modelled nanoseconds since the program's start.
    int64_t ModelledNs() const { return processor_.Ns(); }
    // The processor runs without sleeping while `catchingUp` (ModelledProcessor::SetCatchingUp).
    void SetCatchingUp(bool catchingUp) { processor_.SetCatchingUp(catchingUp); }

  protected:
    // The program has waited for a key on the wall clock.
    void Waited() { processor_.Waited(); }

  private:
    ModelledProcessor processor_;
};
