#pragma once
// The key handling that the machines taking key events share (the window's SDL events, the web
// page's KeyboardEvents): each event goes to the KeyTranslator as it comes; once the events that
// came so far are all taken, what they gave goes into the keyboard buffer, as the keyboard's
// interrupt would put it there, and Alt+Enter back to the machine.

#include <cstdint>
#include <string_view>

#include "pc/keyboard/hid_usage.h"
#include "pc/keyboard/key_translator.h"
#include "pc/keyboard/keyboard.h"

class KeyEvents {
  public:
    // What becomes of the key words the events give. A replay ignores them: the program's keys
    // come from the recording, and the keyboard only breaks in (or switches full screen).
    enum class Typing : uint8_t { ToProgram, Ignored };

    explicit KeyEvents(Keyboard& keyboard, Typing typing = Typing::ToProgram)
        : keyboard_(keyboard), typing_(typing) {}

    // A key went down, or repeats.
    void Press(const KeyPress& press) { translator_.Press(press); }
    void Release(HidUsage key) { translator_.Release(key); }
    // Text the system typed (UTF-8), after its key.
    void Text(std::string_view utf8) { translator_.Text(utf8); }
    // The machine lost the keyboard: keys held so far are forgotten.
    void Reset() { translator_.Reset(); }

    struct Delivered {
        bool anything = false;          // a key word, a break or Alt+Enter came (even ignored)
        bool toggleFullscreen = false;  // Alt+Enter came, an odd number of times
    };
    // The events so far are all taken, so no text follows the last key: their key words and
    // breaks go into the keyboard.
    Delivered Deliver();

  private:
    Keyboard& keyboard_;
    const Typing typing_;
    KeyTranslator translator_;
};
