#include "machines/window/window_machine.h"

#include "pc/program_end.h"

void WindowMachine::EndHere() {
    // The host's program ended at this look (its stream's End), or its stream was cut, which
    // ends as a recording that stops short does.
    throw ProgramEnd{follower_ ? follower_->HostsEnd().value_or(kRecordingCutStatus)
                               : kRecordingCutStatus};
}

void WindowMachine::KeyboardIdle() {
    // Otherwise the keys are already in the buffer when they come: nothing to do.
    KeyScriptPlayer::Step step = KeyScriptPlayer::Step::Key;
    if (follower_)
        step = FollowLook(*follower_, false);
    else if (replay_)
        step = replay_->Idle(keyboard);
    if (step == KeyScriptPlayer::Step::Spent) EndHere();
}

void WindowMachine::AwaitKey() {
    if (!replay_ && !follower_) return RealTimeMachine::AwaitKey();
    KeyScriptPlayer::Step step;
    while ((step = follower_ ? FollowLook(*follower_, true) : replay_->Await(keyboard)) ==
           KeyScriptPlayer::Step::Wait) {
    }
    if (step == KeyScriptPlayer::Step::Spent) EndHere();
}

void WindowMachine::FoundNoKey() {
    if (recorder_) recorder_->FoundNoKey();
    if (publisher_) publisher_->FoundNoKey();
}

void WindowMachine::KeyTaken(BiosKey key) {
    if (recorder_) recorder_->KeyTaken(key);
    if (publisher_) publisher_->KeyTaken(key);
}

void WindowMachine::BreakTaken() {
    if (recorder_) recorder_->BreakTaken();
    if (publisher_) publisher_->BreakTaken();
}

void WindowMachine::GraphicsClosing() {
    if (publisher_) {
        auto lock = video.Lock();
        publisher_->RoundEnded(video.graphics);
    }
    if (follower_) {
        // Compared once the host's round end has come, which the window's thread brings: the
        // picture is copied, so the window does not wait on it meanwhile.
        Framebuffer picture;
        {
            auto lock = video.Lock();
            picture = video.graphics;
        }
        follower_->RoundEnded(picture);
    }
}

void WindowMachine::ProgramEnded(int status) {
    if (follower_) follower_->ProgramEnded(status);
    if (!recorder_ && !publisher_) return;
    const std::optional<BiosKey> left = keyboard.Take();
    if (recorder_) recorder_->ProgramEnded(status, left);
    if (publisher_) publisher_->ProgramEnded(status, left);
}
