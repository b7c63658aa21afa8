/*
 * Turns the events of a running program into net messages and hands each to publish_, beginning
 * with a Start from the constructor. Looks that found no key gather in looks_, which is flushed at
 * kMaxNoKeyRun and before a round's end.
 */
#include "pc/stream_publisher.h"

#include "pc/picture_digest.h"

StreamPublisher::StreamPublisher(std::optional<std::vector<uint8_t>> settings, Publish publish)
    : publish_(std::move(publish)) {
    publish_(net::Start{std::move(settings)});
}

void StreamPublisher::FoundNoKey() {
    looks_.FoundNoKey();
    if (looks_.PendingNoKeys() >= kMaxNoKeyRun) looks_.FlushNoKeys();
}

void StreamPublisher::RoundEnded(const Framebuffer& picture) {
    // Flushed first, so looks still pending belong to the round that is ending.
    looks_.FlushNoKeys();
    publish_(net::RoundEnd{++rounds_, PictureDigest(picture)});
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
    publish_(end);
}
