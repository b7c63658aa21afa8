#pragma once
// The machine of the web page: keys come from the page's thread, the processor is the PC of a
// fixed speed kept to the wall clock (realtime_machine.h), and the current directory lives in the
// browser's storage, where a replaced file is stored before the program goes on. In a network
// game it publishes what the program takes, with each round's picture (a host), or its keyboard
// is the host's stream (a follower).

#include "pc/realtime_machine.h"
#include "pc/scripts/look_hand_off.h"

class WebMachine : public RealTimeMachine {
  public:
    // The status a follower's program ends with when the host's stream stops short of the
    // host's end: the host's program was ended at once, or the stream was cut.
    static constexpr int kStreamCutStatus = 255;

    // Set before the program starts: `publisher` publishes the run; `follower` is the keyboard.
    void Publish(LookWatcher* publisher) { handOff_.Watch(publisher); }
    void Follow(LookFollower* follower) { handOff_.Follow(follower); }

    int KeepFiles() override;

    void KeyboardIdle() override;
    void AwaitKey() override;
    void BreakLooked() override;
    void FoundNoKey() override;
    void KeyTaken(BiosKey key) override;
    void FoundNoBreak(bool keyWaits) override;
    void BreakTaken() override;
    void GraphicsClosing() override;
    void ProgramEnded(int status) override;

  private:
    // The host's stream ended at a look (or a look for the break): so does the program.
    [[noreturn]] void EndHere();

    LookHandOff handOff_;
};
