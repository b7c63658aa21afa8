/*
 * Runs a program with no window and no real waiting: its looks at the keyboard drive a key script,
 * or a followed host's stream when there is one. Each step yields Key, Wait or Spent; Wait may
 * record the text screen, and Spent ends the run by throwing ProgramEnd. When graphics close or
 * the program ends, the hand-off is told before a snapshot or record is written.
 */
#include "machines/headless/headless_machine.h"

#include <cstdio>
#include <iostream>

#include "machines/headless/png_writer.h"
#include "machines/headless/screen_record.h"

// Relies on the declared order of the members: options_ is filled first, then its keys are moved
// on to keys_, so options_.keys must not be read later.
HeadlessMachine::HeadlessMachine(HeadlessOptions options)
    : options_(std::move(options)),
      keys_(std::move(options_.keys)),
      clockUs_(options_.clockStartUs % kMicrosPerDay) {
    handOff_.Watch(options_.publisher);
    handOff_.Follow(options_.follower);
}

void HeadlessMachine::EndScript() {
    scriptSpent_ = true;
    // A follower's host was ended at this look (its window closed, its key script spent):
    // this run ends here too, as the host's did.
    throw ProgramEnd{handOff_.EndStatus(kScriptSpentStatus)};
}

void HeadlessMachine::KeyboardIdle() {
    if (options_.remoteKeys) {
        // A key pushed here comes before the script: the look returns with no script step taken
        // and idleChecks_ unchanged.
        options_.remoteKeys(keyboard, idleChecks_);
        if (keyboard.HasKey()) return;
    }
    switch (Idle()) {
        case KeyScriptPlayer::Step::Spent:
            // EndScript throws, so this case cannot run on into the next.
            EndScript();
        case KeyScriptPlayer::Step::Wait:
            ++idleChecks_;
            RecordIfChanged();
            break;
        case KeyScriptPlayer::Step::Key:
            break;
    }
}

KeyScriptPlayer::Step HeadlessMachine::Idle() {
    LookFollower* follower = handOff_.Follower();
    return follower ? follower->Idle(keyboard) : keys_.Idle(keyboard);
}

KeyScriptPlayer::Step HeadlessMachine::Await() {
    LookFollower* follower = handOff_.Follower();
    return follower ? follower->Await(keyboard) : keys_.Await(keyboard);
}

void HeadlessMachine::AwaitKey() {
    for (;;) {
        switch (Await()) {
            case KeyScriptPlayer::Step::Spent:
                EndScript();
            case KeyScriptPlayer::Step::Wait:
                RecordIfChanged();
                break;
            case KeyScriptPlayer::Step::Key:
                return;
        }
    }
}

TimeOfDay HeadlessMachine::Clock() {
    // Microseconds become hundredths, read before the step is added. With the default start and
    // step, the first ten readings use 4320000 and the eleventh 4320001.
    TimeOfDay time = TimeOfDayAt(clockUs_ / 10000);
    clockUs_ = (clockUs_ + options_.clockStepUs) % kMicrosPerDay;
    return time;
}

void HeadlessMachine::Sleep(uint16_t ms) { clockUs_ = (clockUs_ + ms * 1000ull) % kMicrosPerDay; }

void HeadlessMachine::Snapshot(const std::string& name) {
    auto lock = video.Lock();
    std::string path = options_.snapshotDir + "/" + name;
    if (const Expected<void> written = WriteIndexedPng(path, video.graphics); !written) {
        std::cerr << "kxsim: cannot write the snapshot " << path << ": " << written.error() << "\n";
        snapshotFailed_ = true;
    }
}

void HeadlessMachine::BreakLooked() {
    if (!handOff_.BreakLooked(keyboard, &keys_)) EndScript();
}

void HeadlessMachine::FoundNoKey() { handOff_.FoundNoKey(); }

void HeadlessMachine::KeyTaken(BiosKey key) { handOff_.KeyTaken(key); }

void HeadlessMachine::FoundNoBreak(bool keyWaits) { handOff_.FoundNoBreak(keyWaits); }

void HeadlessMachine::BreakTaken() { handOff_.BreakTaken(); }

void HeadlessMachine::GraphicsClosing() {
    handOff_.GraphicsClosing(video);
    if (options_.snapshotDir.empty()) return;
    char name[32];
    // Counted up first, so the first picture is round-001.png; a failed write still uses up its
    // number.
    std::snprintf(name, sizeof name, "round-%03d.png", ++snapshotCount_);
    Snapshot(name);
}

void HeadlessMachine::RecordIfChanged() {
    if (!options_.screens) return;
    auto lock = video.Lock();
    if (video.graphicsShown) return;
    // A program that waits for a key in a loop looks millions of times a second: only a
    // screen written since the last look is compared.
    if (recordedAny_ && video.changes == lookedAtChanges_) return;
    lookedAtChanges_ = video.changes;
    // A rewrite that leaves the same text gets no record; the count noted above spares later looks
    // this comparison.
    if (recordedAny_ && video.text == lastRecorded_) return;
    // Record takes the lock itself, so it is given up here.
    lock.unlock();
    Record("wait");
}

void HeadlessMachine::Record(const std::string& what) {
    auto lock = video.Lock();
    lastRecorded_ = video.text;
    recordedAny_ = true;
    *options_.screens << ScreenRecord(++recordCount_, what, lastRecorded_);
}

void HeadlessMachine::ProgramEnded(int status) {
    handOff_.ProgramEnded(status, keyboard, video);
    bool graphicsOpen;
    {
        // The inner block frees the lock before Snapshot and Record take it.
        auto lock = video.Lock();
        graphicsOpen = video.graphicsShown;
    }
    if (graphicsOpen && !options_.snapshotDir.empty()) Snapshot("final.png");
    if (options_.screens) {
        Record("exit " + std::to_string(status));
        options_.screens->flush();
    }
}
