#include "machines/page/web_machine.h"

#include <emscripten/emscripten.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "machines/page/page_contract.h"
#include "pc/program_end.h"

// The answer of the page's thread to one request to store the files.
struct KeepFilesAnswer {
    std::mutex mutex;
    std::condition_variable arrived;
    std::optional<int> error;
};

// Called on the page's thread when the browser storage has answered.
extern "C" EMSCRIPTEN_KEEPALIVE void kx_files_kept(KeepFilesAnswer* answer, int error) {
    // Notified under the lock: the answer lives on the waiting thread's stack, which may go on
    // (and end it) as soon as the lock is free.
    std::lock_guard lock(answer->mutex);
    answer->error = error;
    answer->arrived.notify_all();
}

int WebMachine::KeepFiles() {
    KeepFilesAnswer answer;
    // The storage is the page thread's: it stores the files and, if the browser refuses them,
    // takes back what was stored before, so the program's view and the storage agree; a
    // refusal (the quota full, storage denied) is a full disk to the program. Where the browser
    // keeps no data for the site, the page holds the files in its memory and answers at once.
    PageKeepFiles(&answer, ENOSPC);
    std::unique_lock lock(answer.mutex);
    answer.arrived.wait(lock, [&] { return answer.error.has_value(); });
    return *answer.error;
}

void WebMachine::EndHere() {
    // The host's program ended at this look (its stream's End), or its stream was cut.
    throw ProgramEnd{handOff_.EndStatus(kStreamCutStatus)};
}

void WebMachine::KeyboardIdle() {
    // Otherwise the keys are already in the buffer when they come: nothing to do.
    LookFollower* follower = handOff_.Follower();
    if (follower && FollowLook(*follower, false) == KeyScriptPlayer::Step::Spent) EndHere();
}

void WebMachine::AwaitKey() {
    LookFollower* follower = handOff_.Follower();
    if (!follower) return RealTimeMachine::AwaitKey();
    KeyScriptPlayer::Step step;
    while ((step = FollowLook(*follower, true)) == KeyScriptPlayer::Step::Wait) {
    }
    if (step == KeyScriptPlayer::Step::Spent) EndHere();
}

void WebMachine::BreakLooked() {
    if (!handOff_.BreakLooked(keyboard)) EndHere();
}

void WebMachine::FoundNoKey() { handOff_.FoundNoKey(); }

void WebMachine::KeyTaken(BiosKey key) { handOff_.KeyTaken(key); }

void WebMachine::FoundNoBreak(bool keyWaits) { handOff_.FoundNoBreak(keyWaits); }

void WebMachine::BreakTaken() { handOff_.BreakTaken(); }

void WebMachine::GraphicsClosing() { handOff_.GraphicsClosing(video); }

void WebMachine::ProgramEnded(int status) { handOff_.ProgramEnded(status, keyboard, video); }
