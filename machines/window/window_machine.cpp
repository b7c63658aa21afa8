#include "machines/window/window_machine.h"

#include "pc/program_end.h"

void WindowMachine::EndHere() {
    // The host's program ended at this look (its stream's End), or its stream was cut, which
    // ends as a recording that stops short does.
    throw ProgramEnd{handOff_.EndStatus(kRecordingCutStatus)};
}

void WindowMachine::KeyboardIdle() {
    // Otherwise the keys are already in the buffer when they come: nothing to do.
    KeyScriptPlayer::Step step = KeyScriptPlayer::Step::Key;
    if (LookFollower* follower = handOff_.Follower())
        step = FollowLook(*follower, false);
    else if (replay_)
        step = replay_->Idle(keyboard);
    if (step == KeyScriptPlayer::Step::Spent) EndHere();
}

void WindowMachine::AwaitKey() {
    LookFollower* follower = handOff_.Follower();
    if (!replay_ && !follower) return RealTimeMachine::AwaitKey();
    KeyScriptPlayer::Step step;
    while ((step = follower ? FollowLook(*follower, true) : replay_->Await(keyboard)) ==
           KeyScriptPlayer::Step::Wait) {
    }
    if (step == KeyScriptPlayer::Step::Spent) EndHere();
}

void WindowMachine::BreakLooked() {
    if (!handOff_.BreakLooked(keyboard, replay_ ? &*replay_ : nullptr)) EndHere();
}

void WindowMachine::FoundNoKey() { handOff_.FoundNoKey(); }

void WindowMachine::KeyTaken(BiosKey key) { handOff_.KeyTaken(key); }

void WindowMachine::FoundNoBreak(bool keyWaits) { handOff_.FoundNoBreak(keyWaits); }

void WindowMachine::BreakTaken() { handOff_.BreakTaken(); }

void WindowMachine::GraphicsClosing() { handOff_.GraphicsClosing(video); }

void WindowMachine::ProgramEnded(int status) { handOff_.ProgramEnded(status, keyboard, video); }
