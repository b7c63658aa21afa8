#pragma once
// The BIOS keyboard: a type-ahead buffer of key words filled by the machine (as a keyboard
// interrupt would) and emptied by the program, plus the break flag that Ctrl-Break raises.
// The machine may fill it from another thread, so every access takes the lock.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

// One BIOS key word: the character code (0 for a key without one) and the keyboard scan code.
struct BiosKey {
    uint8_t ch = 0;
    uint8_t scan = 0;
    friend bool operator==(BiosKey, BiosKey) = default;
};

class Keyboard {
  public:
    // A BIOS buffer holds 16 words of which 15 can be used; a key that finds it full is dropped.
    static constexpr int kCapacity = 15;
    // The word the break key leaves in the buffer: no key of its own.
    static constexpr BiosKey kBreakWord{0, 0};

    // Puts a key at the end of the buffer; false when it was full and the key was dropped.
    bool Push(BiosKey key);
    // Ctrl-Break: noted at once, and a zero word is left in the buffer for KeyPressed to see.
    void NoteBreak();

    bool HasKey() const;
    std::optional<BiosKey> Take();
    void Clear();
    bool BreakPending() const { return breakPending_.load(std::memory_order_acquire); }
    // Clears the break flag; true when it was set.
    bool TakeBreak() { return breakPending_.exchange(false, std::memory_order_acq_rel); }

    // Blocks until a key or a break is in, or the timeout passes. For machines whose keys
    // arrive from another thread.
    void WaitFor(std::chrono::milliseconds timeout);

  private:
    bool PushLocked(BiosKey key);

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::array<BiosKey, kCapacity> ring_{};
    int head_ = 0;
    int count_ = 0;
    std::atomic<bool> breakPending_{false};
};
