#pragma once
// The BIOS keyboard table: for each key of a PC keyboard, named by its USB HID usage (which
// names the physical key, whatever the layout), the key words its BIOS gives for it alone and with
// Shift, Ctrl or Alt, as a DOS program reads them (an extended key as 0 + its scan code; the
// grey keys of the enhanced keyboard as their number-pad twins give them). The characters are
// those of a US keyboard; a key that types a character takes it from the user's layout instead
// (see key_translator.h). Pure data and a pure lookup.

#include <cstdint>
#include <optional>

#include "pc/keyboard/hid_usage.h"
#include "pc/keyboard/keyboard.h"

enum class KeyShift : uint8_t { Normal, Shift, Ctrl, Alt };

enum class KeyKind : uint8_t {
    // Its words are the same on every layout: Enter, Esc, the function and cursor keys, the
    // number pad's operators.
    Control,
    // Types a character of the layout (letters, digits, punctuation, space); the table's
    // `normal` and `shift` give its scan code and its US characters.
    Typing,
    // A number-pad digit or point: `normal` is its cursor key, `shift` its character. Num Lock
    // swaps the two; Alt with a digit composes a character code.
    Keypad,
};

struct KeyWords {
    KeyKind kind = KeyKind::Control;
    // An empty word: the BIOS gives nothing for that combination.
    std::optional<BiosKey> normal, shift, ctrl, alt;

    std::optional<BiosKey> With(KeyShift shift) const;
    // The key's own scan code.
    uint8_t Scan() const { return normal ? normal->scan : 0; }
};

// The key's words; nullptr for a key the BIOS gives nothing for (the shift keys, Pause...).
const KeyWords* KeyWordsOf(HidUsage key);

// The word the key gives with `shift`, if any.
std::optional<BiosKey> BiosWord(HidUsage key, KeyShift shift);
