#pragma once
// A machine that runs in real time beside the program: its keyboard buffer is filled from
// another thread as key events come, so the program only ever looks at the buffer; its
// processor is a PC of a fixed speed kept to the wall clock (modelled_processor.h), whose
// modelled time is the time of day. The window and the web page are such machines.

#include "pc/clock/modelled_processor.h"
#include "pc/clock/wall_clock.h"
#include "pc/machine.h"
#include "pc/scripts/look_hand_off.h"

class RealTimeMachine : public Machine {
  public:
    // The processor is kept to `wall`: the host's clock, or a test's.
    explicit RealTimeMachine(WallClock& wall = SteadyWallClock::Instance()) : processor_(wall) {}

    // The keys are already in the buffer when they come: nothing to do.
    void KeyboardIdle() override {}
    void KeyboardLooked() override { processor_.KeyboardLook(); }
    void AwaitKey() override;
    TimeOfDay Clock() override { return processor_.Clock(); }
    void Sleep(uint16_t ms) override { processor_.Delay(ms); }
    void BusyPassesDone(int64_t passes) override { processor_.BusyPasses(passes); }

    // Modelled nanoseconds since the program's start.
    int64_t ModelledNs() const { return processor_.Ns(); }

  protected:
    // The program has waited for a key on the wall clock.
    void Waited() { processor_.Waited(); }
    // Whether the processor runs ahead of the wall clock (ModelledProcessor::CatchUp).
    void CatchUp(bool catchingUp) { processor_.CatchUp(catchingUp); }
    // One look of a follower's program, whose keyboard is `follower` (a network game's host's
    // stream): what the host's look found, waited for where it has not come yet; `awaiting`,
    // the program waits for a key. The processor runs ahead of the wall clock while more looks
    // wait than LookFollower::kCatchUpLooks (a late joiner catches up at once), and a look that
    // waited for the stream moves the model on as a wait for a key does. Gives the follower's
    // step.
    LookFollower::Step FollowLook(LookFollower& follower, bool awaiting);

  private:
    ModelledProcessor processor_;
};
