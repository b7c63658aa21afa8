#pragma once
// Turns a machine's key events into what a PC keyboard and its BIOS would give the program:
// key words for the buffer, the break key, and the machine's own Alt+Enter. Pure logic over
// plain values, so a table of event sequences can test it; the window's SDL events and the web
// page's KeyboardEvents feed it alike.
//
// A key that types a character takes it from the system's text input, so the user's layout,
// Shift, Caps Lock and dead keys apply as typed; the key's scan code comes from the BIOS table.
// The system sends a key's text right after the key itself, before the events are drained.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/keyboard/hid_usage.h"
#include "pc/keyboard/keyboard.h"

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool leftAlt = false;
    bool rightAlt = false;  // AltGr on the layouts that have one
    bool numLock = false;
};

struct KeyPress {
    HidUsage key = HidUsage::None;
    KeyModifiers modifiers;
    // What the key types unshifted in the user's layout; 0 when it types nothing.
    char32_t layoutChar = 0;
};

struct KeyAction {
    enum class Kind : uint8_t { Key, Break, ToggleFullscreen };
    Kind kind = Kind::Key;
    BiosKey key{};
    friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

class KeyTranslator {
  public:
    // A key went down, or repeats.
    void Press(const KeyPress& press);
    void Release(HidUsage key);
    // Text the system typed (UTF-8).
    void Text(std::string_view utf8);
    // The events that came so far have all been given: no text follows the last key.
    void EventsDrained();
    // The window lost the keyboard: keys held so far are forgotten.
    void Reset();

    std::vector<KeyAction> TakeActions();

  private:
    void Emit(BiosKey key) { actions_.push_back({KeyAction::Kind::Key, key}); }
    void Emit(const std::optional<BiosKey>& key) {
        if (key) Emit(*key);
    }
    void FlushAltGr();
    void TypeText(std::string_view utf8, uint8_t scan);

    // What becomes of the text that follows the last key.
    enum class TextFate : uint8_t { Typed, Dropped };
    TextFate textFate_ = TextFate::Typed;
    std::optional<uint8_t> textScan_;  // the scan code of the key whose text is expected

    // A key pressed with AltGr alone: its text, if the layout gives one, is typed; if not, the
    // key is an Alt key after all.
    struct AltGrKey {
        std::optional<BiosKey> altWord;
        char32_t layoutChar;
    };
    std::optional<AltGrKey> altGr_;

    // Alt held with number-pad digits: the character code being composed.
    std::optional<uint8_t> altCode_;

    std::vector<KeyAction> actions_;
};
