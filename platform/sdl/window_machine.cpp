/*
 * Serves the program's waits for keys from the live keyboard or from a replayed recording, and
 * tells the recorder, if there is one, what the program took; a replay that is spent ends the
 * program by an exception.
 */
#include "platform/sdl/window_machine.h"

#include <chrono>
#include <thread>

#include "platform/dos.h"

void WindowMachine::KeyboardIdle() {
    // Otherwise the keys are already in the buffer when they come: nothing to do.
    if (replay_ && replay_->Idle(keyboard) == KeyScriptPlayer::Step::Spent)
        throw ProgramEnd{kRecordingCutStatus};
}

// A replay is asked again for as long as it says Wait, and the live keyboard is not waited on at
// all.
void WindowMachine::AwaitKey() {
    if (replay_) {
        KeyScriptPlayer::Step step;
        while ((step = replay_->Await(keyboard)) == KeyScriptPlayer::Step::Wait) {
        }
        if (step == KeyScriptPlayer::Step::Spent) throw ProgramEnd{kRecordingCutStatus};
        return;
    }
    // A pending break ends the wait as a key does.
    while (!keyboard.HasKey() && !keyboard.BreakPending())
        keyboard.WaitFor(std::chrono::milliseconds(500));
}

void WindowMachine::Sleep(uint16_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void WindowMachine::FoundNoKey() {
    if (recorder_) recorder_->FoundNoKey();
}

void WindowMachine::KeyTaken(BiosKey key) {
    if (recorder_) recorder_->KeyTaken(key);
}

void WindowMachine::BreakTaken() {
    if (recorder_) recorder_->BreakTaken();
}

void WindowMachine::ProgramEnded(int status) {
    if (recorder_) recorder_->ProgramEnded(status, keyboard.Take());
}
