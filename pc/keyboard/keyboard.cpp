/*
 * A ring of key words under one mutex: the oldest sits at head_ and count_ words run on from it,
 * wrapping at kCapacity. Push and NoteBreak wake a thread blocked in WaitFor.
 */
#include "pc/keyboard/keyboard.h"

bool Keyboard::PushLocked(BiosKey key) {
    if (count_ == kCapacity) return false;
    // With head_ 13 and count_ 4, the new word goes into slot 17 % 15 = 2.
    ring_[(head_ + count_) % kCapacity] = key;
    ++count_;
    return true;
}

bool Keyboard::Push(BiosKey key) {
    bool kept;
    {
        std::lock_guard lock(mutex_);
        kept = PushLocked(key);
    }
    if (kept) arrived_.notify_all();
    return kept;
}

void Keyboard::NoteBreak() {
    {
        std::lock_guard lock(mutex_);
        // Raised even when the buffer is full and the zero word is dropped, so the break still
        // gets through.
        breakPending_.store(true, std::memory_order_release);
        PushLocked(kBreakWord);
    }
    arrived_.notify_all();
}

bool Keyboard::HasKey() const {
    std::lock_guard lock(mutex_);
    return count_ > 0;
}

std::optional<BiosKey> Keyboard::Take() {
    std::lock_guard lock(mutex_);
    if (count_ == 0) return std::nullopt;
    BiosKey key = ring_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return key;
}

void Keyboard::Clear() {
    std::lock_guard lock(mutex_);
    head_ = 0;
    count_ = 0;
}

void Keyboard::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [this] { return count_ > 0 || BreakPending(); });
}
