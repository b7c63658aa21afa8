#include "pc/scripts/look_hand_off.h"

void LookHandOff::Watch(LookWatcher* watcher) {
    if (watcher) watchers_.push_back(watcher);
}

void LookHandOff::FoundNoKey() {
    for (LookWatcher* watcher : watchers_) watcher->FoundNoKey();
}

void LookHandOff::KeyTaken(BiosKey key) {
    for (LookWatcher* watcher : watchers_) watcher->KeyTaken(key);
}

void LookHandOff::BreakTaken() {
    for (LookWatcher* watcher : watchers_) watcher->BreakTaken();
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

void LookHandOff::ProgramEnded(int status, Keyboard& keyboard) {
    if (!watchers_.empty()) {
        const std::optional<BiosKey> left = keyboard.Take();
        for (LookWatcher* watcher : watchers_) watcher->ProgramEnded(status, left);
    }
    if (follower_) follower_->ProgramEnded(status);
}

int LookHandOff::EndStatus(int cutStatus) const {
    return follower_ ? follower_->HostsEnd().value_or(cutStatus) : cutStatus;
}
