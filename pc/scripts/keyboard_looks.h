#pragma once
// What a program's looks at its keyboard found, turned into the items of a recording: a run of
// looks that found no key, a key word taken, the break key acted on, the program's end. The key
// recorder and a network host's stream are both fed through this, so both follow one rule for
// what counts as a key (the break's own word does not: the break is the item there).

#include <cstdint>
#include <optional>

#include "pc/keyboard/keyboard.h"

// Where the items go, in order.
class LookSink {
  public:
    virtual ~LookSink() = default;
    // `looks` (1 or more) looks in a row found no key.
    virtual void NoKeys(uint64_t looks) = 0;
    virtual void Key(BiosKey key) = 0;
    // The break key, acted on at the program's `check`th look for it (1 for the first) since
    // the item before.
    virtual void Break(uint32_t check) = 0;
    // The program ended with `status`, leaving `left` (a key, never the break's word) in its
    // buffer. Nothing follows.
    virtual void Ended(int status, std::optional<BiosKey> left) = 0;
};

class KeyboardLooks {
  public:
    explicit KeyboardLooks(LookSink& sink) : sink_(sink) {}

    // The Machine's hooks of the same names; BreakTaken's `check` as LookWatcher's.
    void FoundNoKey() { ++idleLooks_; }
    void KeyTaken(BiosKey key);
    void BreakTaken(uint32_t check);
    void ProgramEnded(int status, std::optional<BiosKey> leftInBuffer);

    // The looks that found no key since the last item, as a run of their own now; nothing if
    // there are none.
    void FlushNoKeys();
    uint64_t PendingNoKeys() const { return idleLooks_; }

  private:
    LookSink& sink_;
    uint64_t idleLooks_ = 0;
};
