#pragma once
// The machine of the window: keys come from the window's thread, the processor is the PC of a
// fixed speed kept to the wall clock (realtime_machine.h). It can record what the program takes
// from the keyboard, or give the program recorded keys instead of the window's, and publish
// what it takes, with each round's picture, as a network game's stream, or follow such a
// stream: the program's keyboard is then the host's, and its processor runs ahead of the wall
// clock while the stream holds more than a moment's play (a late joiner catches up at once)
// and waits for it where it has not come yet.

#include <optional>

#include "netplay/stream_follower.h"
#include "netplay/stream_publisher.h"
#include "pc/realtime_machine.h"
#include "pc/scripts/key_recorder.h"
#include "pc/scripts/key_script_player.h"

class WindowMachine : public RealTimeMachine {
  public:
    // The status a replay ends with when its recording stops short of the program's end: the
    // recorded run was ended at once (its window closed).
    static constexpr int kRecordingCutStatus = 255;

    // `recorder`, if given, records the run; `replay`, if given, is the program's keyboard;
    // `publisher`, if given, publishes the run; `follower`, if given, is the program's keyboard
    // (a host's stream), and the run's end status is the host's.
    explicit WindowMachine(KeyRecorder* recorder = nullptr,
                           std::optional<KeyScriptPlayer> replay = std::nullopt,
                           StreamPublisher* publisher = nullptr, StreamFollower* follower = nullptr)
        : recorder_(recorder),
          replay_(std::move(replay)),
          publisher_(publisher),
          follower_(follower) {}

    // Whether the keys come from a recording, not from the window.
    bool Replaying() const { return replay_.has_value(); }

    void KeyboardIdle() override;
    void AwaitKey() override;

    void FoundNoKey() override;
    void KeyTaken(BiosKey key) override;
    void BreakTaken() override;
    void GraphicsClosing() override;
    void ProgramEnded(int status) override;

  private:
    // The program's keys ran out: a recording or the host's stream stopped here.
    [[noreturn]] void EndHere();

    KeyRecorder* recorder_;
    std::optional<KeyScriptPlayer> replay_;
    StreamPublisher* publisher_;
    StreamFollower* follower_;
};
