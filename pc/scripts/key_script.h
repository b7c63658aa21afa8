#pragma once
// A key script: the keyboard of a headless run, written as text.
//
//   'text'        one key for each byte between the quotes, typing that character (no NUL)
//   65            the key that types character code 65 (1..255)
//   enter esc space bksp tab      13 27 32 8 9
//   x72           a key without a character whose scan code is 72 (0, then 72)
//   up down left right f1..f10    x72 x80 x75 x77 x59..x68
//   break         the break key (Ctrl-Break), pressed when the program next finds the keyboard
//                 empty; DOS acts on it at the program's next look for it after that
//   break@3       the break key, acted on at the program's third look for it (a text write, a
//                 key read, its end) after the item before: where a recording has it
//   wait 5        five looks at the keyboard that find no key
//   # ...         a comment to the end of the line

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keyboard/keyboard.h"

struct ScriptItem {
    enum class Kind : uint8_t { Keys, Break, Wait };
    Kind kind = Kind::Keys;
    // Keys: how many of the script's keys, in order; Wait: how many looks; Break: at which
    // look for the break after the item before (1..), or 0 for at the next look at the
    // keyboard.
    uint32_t count = 0;
};

// The parsed script, two bytes a key: the keys in order, and the items that say when they
// come. Keys in a row share one item, however they were written.
struct KeyScript {
    std::vector<ScriptItem> items;
    std::vector<BiosKey> keys;

    void AddKey(BiosKey key);
    void AddBreak(uint32_t check = 0);
    void AddWait(uint32_t looks);
};

struct KeyScriptError : std::runtime_error {
    KeyScriptError(int line, const std::string& what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what), line(line) {}
    int line;
};

// In time linear in the text's length. Throws KeyScriptError naming the line of the first bad
// token; its message shows the token's first bytes, those that are not printable ASCII as \xHH.
KeyScript ParseKeyScript(std::string_view text);
