#pragma once
// The machine of the window: keys come from the window's thread, the processor is the PC of a
// fixed speed kept to the wall clock (realtime_machine.h). It can record what the program takes
// from the keyboard, or give the program recorded keys instead of the window's, and publish
// what it takes, with each round's picture, as a network game's stream, or follow such a
// stream: the program's keyboard is then the host's, and its processor runs ahead of the wall
// clock while the stream holds more than a moment's play (a late joiner catches up at once)
// and waits for it where it has not come yet.

#include <optional>

#include "pc/realtime_machine.h"
#include "pc/scripts/key_script_player.h"
#include "pc/scripts/look_hand_off.h"

class WindowMachine : public RealTimeMachine {
  public:
    // The status a replay ends with when its recording stops short of the program's end: the
    // recorded run was ended at once (its window closed).
    static constexpr int kRecordingCutStatus = 255;

    // `recorder`, if given, records the run; `replay`, if given, is the program's keyboard;
    // `publisher`, if given, publishes the run; `follower`, if given, is the program's keyboard
    // (a host's stream), and the run's end status is the host's.
    explicit WindowMachine(LookWatcher* recorder = nullptr,
                           std::optional<KeyScriptPlayer> replay = std::nullopt,
                           LookWatcher* publisher = nullptr, LookFollower* follower = nullptr)
        : replay_(std::move(replay)) {
        handOff_.Watch(recorder);
        handOff_.Watch(publisher);
        handOff_.Follow(follower);
    }

    // Whether the keys come from a recording, not from the window.
    bool Replaying() const { return replay_.has_value(); }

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
    // The program's keys ran out: a recording or the host's stream stopped here.
    [[noreturn]] void EndHere();

    std::optional<KeyScriptPlayer> replay_;
    LookHandOff handOff_;
};
