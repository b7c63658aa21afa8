/*
 * Passes what a program does at its keyboard to the watchers, in the order they were added, and
 * counts the looks for the break key so that a break is reported with its place. The count starts
 * again when a look finds no key, when a key other than the break's word is taken, and when a
 * break is taken. Watchers and follower are held as plain pointers and not deleted here, so they
 * must outlive their use.
 */
#include "pc/scripts/look_hand_off.h"

#include "pc/video/picture_digest.h"

void LookHandOff::Watch(LookWatcher* watcher) {
    if (watcher) watchers_.push_back(watcher);
}

void LookHandOff::FoundNoKey() {
    breakLooks_ = 0;
    for (LookWatcher* watcher : watchers_) watcher->FoundNoKey();
}

void LookHandOff::KeyTaken(BiosKey key) {
    // The break's own word is no key (KeyboardLooks): the break's place counts on past it.
    if (key != Keyboard::kBreakWord) breakLooks_ = 0;
    for (LookWatcher* watcher : watchers_) watcher->KeyTaken(key);
}

bool LookHandOff::BreakLooked(Keyboard& keyboard, KeyScriptPlayer* script) {
    if (follower_) return follower_->BreakLooked(keyboard);
    // After two looks that found no break, this is the third, where a script's break@3 is due.
    if (script) script->BreakLooked(keyboard, breakLooks_ + 1);
    return true;
}

// Stopping at UINT32_MAX - 1 keeps breakLooks_ + 1 from wrapping round to 0.
void LookHandOff::FoundNoBreak(bool keyWaits) {
    // A place beyond what a check number holds stays at the last one (four thousand million
    // writes without a look at the keyboard).
    if (breakLooks_ < UINT32_MAX - 1) ++breakLooks_;
    for (LookWatcher* watcher : watchers_) watcher->FoundNoBreak(keyWaits);
}

void LookHandOff::BreakTaken() {
    const uint32_t check = breakLooks_ + 1;
    breakLooks_ = 0;
    for (LookWatcher* watcher : watchers_) watcher->BreakTaken(check);
}

void LookHandOff::GraphicsClosing(const Video& video) {
    if (!watchers_.empty()) {
        auto lock = video.Lock();
        for (LookWatcher* watcher : watchers_) watcher->RoundEnded(video.graphics);
    }
    if (follower_) {
        Framebuffer picture;
        {
            auto lock = video.Lock();
            picture = video.graphics;
        }
        follower_->RoundEnded(picture);
    }
}

void LookHandOff::ProgramEnded(int status, Keyboard& keyboard, const Video& video) {
    uint64_t screenDigest;
    {
        auto lock = video.Lock();
        screenDigest = ShownScreenDigest(video);
    }
    if (!watchers_.empty()) {
        // Taken once, before the loop, so that every watcher is told of the same key.
        const std::optional<BiosKey> left = keyboard.Take();
        for (LookWatcher* watcher : watchers_) watcher->ProgramEnded(status, left, screenDigest);
    }
    if (follower_) follower_->ProgramEnded(status, screenDigest);
}

int LookHandOff::EndStatus(int cutStatus) const {
    return follower_ ? follower_->HostsEnd().value_or(cutStatus) : cutStatus;
}
