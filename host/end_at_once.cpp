/*
 * Ends the process from whichever thread asks, through one gate mutex that protected work holds.
 * The asker runs the notes, publishes the status and then waits for the gate. A program that
 * reaches its own end meanwhile picks that status up in EndAtOnceIfAsked.
 */
#include "host/end_at_once.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kNotAsked = -1;

std::mutex& EndAtOnceGate() {
    static std::mutex gate;
    return gate;
}

std::atomic<int>& AskedStatus() {
    static std::atomic<int> status{kNotAsked};
    return status;
}

std::mutex& NoteMutex() {
    static std::mutex mutex;
    return mutex;
}

EndAtOnceNote& Note() {
    static EndAtOnceNote note;
    return note;
}

// The program's own status, once it has ended; an end at once then keeps it.
std::atomic<int>& EndedStatus() {
    static std::atomic<int> status{kNotAsked};
    return status;
}

}  // namespace

void NoteBeforeEndingAtOnce(EndAtOnceNote note) {
    std::lock_guard lock(NoteMutex());
    EndAtOnceNote before = std::move(Note());
    if (!before) {
        Note() = std::move(note);
        return;
    }
    // Each new note wraps the chain so far, so calling the newest runs the older ones first.
    Note() = [before = std::move(before), note = std::move(note)](
                 int status, std::string_view why) { return note(before(status, why), why); };
}

void ProgramEndedWith(int status) { EndedStatus().store(status); }

std::unique_lock<std::mutex> HoldOffEndAtOnce() { return std::unique_lock(EndAtOnceGate()); }

// The gate stays locked: the process is about to end.
void EndProcessAtOnce(int status, std::string_view why) {
    if (const int ended = EndedStatus().load(); ended != kNotAsked) status = ended;
    EndAtOnceNote note;
    {
        // Copied out so that the note runs without NoteMutex held.
        std::lock_guard lock(NoteMutex());
        note = Note();
    }
    if (note) status = note(status, why);
    // Stored before the wait, or the thread holding the gate could finish without seeing the
    // request.
    AskedStatus().store(status);
    EndAtOnceGate().lock();
    // std::_Exit runs no destructors or exit handlers and need not flush stdio.
    std::fflush(nullptr);
    std::_Exit(status);
}

void EndAtOnceIfAsked() {
    const int status = AskedStatus().load();
    if (status != kNotAsked) EndProcessAtOnce(status, "");
}
