#pragma once
// Plays a key script into a keyboard as the program looks for keys: the next key goes into the
// buffer when the program finds it empty, and a wait lets that many such looks find nothing.
// A program that waits for a key gets the next one at once, whatever waits come before it.
// The break key goes in as a key does, or, where the script places it at a look of the
// program for the break (Machine::BreakLooked), is noted there, a look at the keyboard before
// it finding the break's word waiting.

#include <cstddef>
#include <cstdint>

#include "pc/keyboard/keyboard.h"
#include "pc/scripts/key_script.h"

class KeyScriptPlayer {
  public:
    // Plays `script` itself, moved in: the player makes no copy of it.
    explicit KeyScriptPlayer(KeyScript script) : script_(std::move(script)) {}

    enum class Step { Key, Wait, Spent };

    // The program looked and found no key: the next key (or the break, or its word) goes in,
    // or one look of a wait passes.
    Step Idle(Keyboard& keyboard);
    // The program waits for a key: a wait before it is skipped whole (Wait), or the key goes in.
    Step Await(Keyboard& keyboard);
    // The program looks for the break key for the `check`th time since it last took a key or
    // found none: the script's break placed there is noted when this is its place, or past it,
    // and no key the script gave still waits in the buffer (the break comes after that key is
    // taken).
    void BreakLooked(Keyboard& keyboard, uint32_t check);

  private:
    void Deliver(Keyboard& keyboard);
    // Past the item at next_.
    void NextItem();

    KeyScript script_;
    size_t next_ = 0;
    size_t nextKey_ = 0;
    uint32_t taken_ = 0;      // keys given, or looks passed, of the item at next_
    bool wordGiven_ = false;  // what the script put in the buffer last is the break's word
};
