#pragma once
// The key events that the keyboard tests feed, written as a table of cases writes them: a key
// pressed (with its modifiers and what it types in the layout), let go, or its text.

#include "pc/keyboard/key_translator.h"

struct Press {
    HidUsage key;
    KeyModifiers mods{};
    char32_t layoutChar = 0;
};
struct Release {
    HidUsage key;
};
struct Text {
    const char* utf8;
};

inline constexpr KeyModifiers kShift{.shift = true};
inline constexpr KeyModifiers kCtrl{.ctrl = true};
inline constexpr KeyModifiers kAlt{.leftAlt = true};
inline constexpr KeyModifiers kAltGr{.rightAlt = true};
inline constexpr KeyModifiers kNumLock{.numLock = true};
inline constexpr KeyModifiers kShiftNumLock{.shift = true, .numLock = true};
