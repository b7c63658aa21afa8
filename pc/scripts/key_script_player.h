#pragma once
// Plays a key script into a keyboard as the program looks for keys: the next key goes into the
// buffer when the program finds it empty, and a wait lets that many such looks find nothing.
// A program that waits for a key gets the next one at once, whatever waits come before it.

#include <cstddef>
#include <cstdint>

#include "pc/keyboard/keyboard.h"
#include "pc/scripts/key_script.h"

class KeyScriptPlayer {
  public:
    // Plays `script` itself, moved in: the player makes no copy of it.
    explicit KeyScriptPlayer(KeyScript script) : script_(std::move(script)) {}

    enum class Step { Key, Wait, Spent };

    // The program looked and found no key: the next key (or the break) goes in, or one look
    // of a wait passes.
    Step Idle(Keyboard& keyboard);
    // The program waits for a key: a wait before it is skipped whole (Wait), or the key goes in.
    Step Await(Keyboard& keyboard);

  private:
    void Deliver(Keyboard& keyboard);
    // Past the item at next_.
    void NextItem();

    KeyScript script_;
    size_t next_ = 0;
    size_t nextKey_ = 0;
    uint32_t taken_ = 0;  // keys given, or looks passed, of the item at next_
};
