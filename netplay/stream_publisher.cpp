#include "netplay/stream_publisher.h"

#include <utility>

#include "pc/video/picture_digest.h"

StreamPublisher::StreamPublisher(std::optional<std::vector<uint8_t>> settings, Publish publish)
    : publish_(std::move(publish)) {
    publish_(net::Start{std::move(settings)});
}

void StreamPublisher::FoundNoKey() {
    const std::lock_guard lock(mutex_);
    if (ended_) return;
    looks_.FoundNoKey();
    if (looks_.PendingNoKeys() >= kMaxNoKeyRun) looks_.FlushNoKeys();
}

void StreamPublisher::KeyTaken(BiosKey key) {
    const std::lock_guard lock(mutex_);
    if (!ended_) looks_.KeyTaken(key);
}

void StreamPublisher::FoundNoBreak(bool keyWaits) {
    const std::lock_guard lock(mutex_);
    if (ended_) return;
    looks_.FlushNoKeys();
    // A follower that looks for the break here waits to learn whether the host took it here:
    // at once, unless the program goes on to read a key, which takes a moment and carries the
    // looks before it.
    if (++breakLooks_ == UINT32_MAX || !keyWaits) PublishBreakLooks();
}

void StreamPublisher::BreakTaken(uint32_t check) {
    const std::lock_guard lock(mutex_);
    if (!ended_) looks_.BreakTaken(check);
}

void StreamPublisher::ProgramEnded(int status, std::optional<BiosKey> leftInBuffer,
                                   uint64_t screenDigest) {
    const std::lock_guard lock(mutex_);
    if (ended_) return;
    screenDigest_ = screenDigest;
    looks_.ProgramEnded(status, leftInBuffer);
}

void StreamPublisher::RoundEnded(const Framebuffer& picture) {
    const std::lock_guard lock(mutex_);
    if (ended_) return;
    looks_.FlushNoKeys();
    PublishBreakLooks();
    publish_(net::RoundEnd{++rounds_, PictureDigest(picture)});
}

void StreamPublisher::EndAtOnce(int status) {
    const std::lock_guard lock(mutex_);
    if (ended_) return;
    looks_.FlushNoKeys();
    // No key is left: the program did not end by itself, so nothing is taken from its buffer.
    Ended(status, std::nullopt);
}

void StreamPublisher::PublishBreakLooks() {
    if (breakLooks_ > 0) publish_(net::NoBreak{std::exchange(breakLooks_, 0)});
}

uint8_t StreamPublisher::FoldedBreakLooks() {
    if (breakLooks_ > UINT8_MAX) PublishBreakLooks();
    return static_cast<uint8_t>(std::exchange(breakLooks_, 0));
}

void StreamPublisher::NoKeys(uint64_t looks) {
    // Runs never pass kMaxNoKeyRun, far below what a NoKey holds.
    publish_(net::NoKey{static_cast<uint32_t>(looks), FoldedBreakLooks()});
}

void StreamPublisher::Key(BiosKey key) { publish_(net::Key{key.ch, key.scan, FoldedBreakLooks()}); }

void StreamPublisher::Break(uint32_t /*check*/) {
    PublishBreakLooks();
    publish_(net::Break{});
}

void StreamPublisher::Ended(int status, std::optional<BiosKey> left) {
    PublishBreakLooks();
    net::End end{static_cast<uint8_t>(status), std::nullopt, screenDigest_};
    if (left) end.leftInBuffer = net::KeyWord{left->ch, left->scan};
    ended_ = true;
    publish_(end);
}
