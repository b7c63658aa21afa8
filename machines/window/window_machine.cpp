#include "machines/window/window_machine.h"

#include "pc/played_keys.h"

void WindowMachine::KeyboardIdle() {
    // Otherwise the keys are already in the buffer when they come: nothing to do.
    if (replay_) IdleOnPlayedKeys(*replay_, keyboard, kRecordingCutStatus);
}

void WindowMachine::AwaitKey() {
    if (!replay_) return RealTimeMachine::AwaitKey();
    AwaitPlayedKey(*replay_, keyboard, kRecordingCutStatus);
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
    if (!publisher_) return;
    auto lock = video.Lock();
    publisher_->RoundEnded(video.graphics);
}

void WindowMachine::ProgramEnded(int status) {
    if (!recorder_ && !publisher_) return;
    const std::optional<BiosKey> left = keyboard.Take();
    if (recorder_) recorder_->ProgramEnded(status, left);
    if (publisher_) publisher_->ProgramEnded(status, left);
}
