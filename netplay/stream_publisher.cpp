#include "netplay/stream_publisher.h"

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

void StreamPublisher::BreakTaken() {
    const std::lock_guard lock(mutex_);
    if (!ended_) looks_.BreakTaken();
}

void StreamPublisher::ProgramEnded(int status, std::optional<BiosKey> leftInBuffer) {
    const std::lock_guard lock(mutex_);
    if (!ended_) looks_.ProgramEnded(status, leftInBuffer);
}

void StreamPublisher::RoundEnded(const Framebuffer& picture) {
    const std::lock_guard lock(mutex_);
    if (ended_) return;
    looks_.FlushNoKeys();
    publish_(net::RoundEnd{++rounds_, PictureDigest(picture)});
}

void StreamPublisher::EndAtOnce(int status) {
    const std::lock_guard lock(mutex_);
    if (ended_) return;
    looks_.FlushNoKeys();
    // No key is left: the program did not end by itself, so nothing is taken from its buffer.
    Ended(status, std::nullopt);
}

void StreamPublisher::NoKeys(uint64_t looks) {
    // Runs never pass kMaxNoKeyRun, far below what a NoKey holds.
    publish_(net::NoKey{static_cast<uint32_t>(looks)});
}

void StreamPublisher::Key(BiosKey key) { publish_(net::Key{key.ch, key.scan}); }

void StreamPublisher::Break() { publish_(net::Break{}); }

void StreamPublisher::Ended(int status, std::optional<BiosKey> left) {
    net::End end{static_cast<uint8_t>(status), std::nullopt};
    if (left) end.leftInBuffer = net::Key{left->ch, left->scan};
    ended_ = true;
    publish_(end);
}
