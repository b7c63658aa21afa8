/*
 * Holds the key words in a list of entries, one row per key, and spreads them at compile time into
 * an array indexed by HID usage, so a lookup is a single index. The small helper functions build
 * the rows and fix which shift states share a word or have none. KeyWordsOf finds a key's row,
 * With picks the word for a shift state, and BiosWord joins the two. A key with no row keeps an
 * empty `normal` word, and that is how the lookup tells that the key gives nothing.
 */
#include "pc/keyboard/bios_key_table.h"

#include <array>

namespace {

using Word = std::optional<BiosKey>;

// A word with a character keeps the scan code too, which tells apart keys sharing a character:
// Enter is 13 with scan 28, Ctrl+M is 13 with scan 50.
constexpr Word W(uint8_t ch, uint8_t scan) { return BiosKey{ch, scan}; }
// An extended key word: no character, just the scan code.
constexpr Word X(uint8_t scan) { return BiosKey{0, scan}; }
// No word at all, unlike X(scan), which is a word whose character is 0.
constexpr Word kNone = std::nullopt;

// Only used to write the table as a list; the lookup array keeps just the words, as the key
// becomes the index.
struct Entry {
    HidUsage key;
    KeyWords words;
};

// The words follow the order of the members of KeyWords: normal, shift, ctrl, alt. All four have
// the same type, so a swapped pair would still compile.
constexpr Entry Typing(HidUsage key, Word normal, Word shift, Word ctrl, Word alt) {
    return {key, {KeyKind::Typing, normal, shift, ctrl, alt}};
}
constexpr Entry Control(HidUsage key, Word normal, Word shift, Word ctrl, Word alt) {
    return {key, {KeyKind::Control, normal, shift, ctrl, alt}};
}
// The character goes in the `shift` place and the cursor word in `normal`, so Num Lock has to be
// applied by the caller. Alt has no word here.
constexpr Entry Keypad(HidUsage key, Word cursor, Word character, Word ctrl) {
    return {key, {KeyKind::Keypad, cursor, character, ctrl, kNone}};
}
// A letter: its small and capital letter, Ctrl gives its place in the alphabet, Alt its scan.
constexpr Entry Letter(HidUsage key, char letter, uint8_t scan) {
    auto small = static_cast<uint8_t>(letter);
    // For 'c' (99) the capital is 99 - 97 + 65 = 67 and the Ctrl character is 99 - 97 + 1 = 3. The
    // sums need a small letter from a to z; all but the Alt word carry the letter's own scan code.
    return Typing(key, W(small, scan), W(static_cast<uint8_t>(small - 'a' + 'A'), scan),
                  W(static_cast<uint8_t>(small - 'a' + 1), scan), X(scan));
}
// A function key: the four scan codes it has alone, with Shift, Ctrl and Alt.
constexpr Entry Function(HidUsage key, uint8_t normal, uint8_t shift, uint8_t ctrl, uint8_t alt) {
    // None of the four words has a character, so the scan code alone tells F1 (59) from Shift+F1
    // (84).
    return Control(key, X(normal), X(shift), X(ctrl), X(alt));
}
// A grey cursor key: Shift changes nothing.
constexpr Entry Cursor(HidUsage key, uint8_t normal, uint8_t ctrl, uint8_t alt) {
    return Control(key, X(normal), X(normal), X(ctrl), X(alt));
}

// The order of the rows does not matter, but each key should have one row, since a later row for
// the same key replaces the earlier. Each row needs a `normal` word, or KeyWordsOf would treat the
// key as absent.
constexpr Entry kEntries[] = {
    Letter(HidUsage::KeyQ, 'q', 16),
    Letter(HidUsage::KeyW, 'w', 17),
    Letter(HidUsage::KeyE, 'e', 18),
    Letter(HidUsage::KeyR, 'r', 19),
    Letter(HidUsage::KeyT, 't', 20),
    Letter(HidUsage::KeyY, 'y', 21),
    Letter(HidUsage::KeyU, 'u', 22),
    Letter(HidUsage::KeyI, 'i', 23),
    Letter(HidUsage::KeyO, 'o', 24),
    Letter(HidUsage::KeyP, 'p', 25),
    Letter(HidUsage::KeyA, 'a', 30),
    Letter(HidUsage::KeyS, 's', 31),
    Letter(HidUsage::KeyD, 'd', 32),
    Letter(HidUsage::KeyF, 'f', 33),
    Letter(HidUsage::KeyG, 'g', 34),
    Letter(HidUsage::KeyH, 'h', 35),
    Letter(HidUsage::KeyJ, 'j', 36),
    Letter(HidUsage::KeyK, 'k', 37),
    Letter(HidUsage::KeyL, 'l', 38),
    Letter(HidUsage::KeyZ, 'z', 44),
    Letter(HidUsage::KeyX, 'x', 45),
    Letter(HidUsage::KeyC, 'c', 46),
    Letter(HidUsage::KeyV, 'v', 47),
    Letter(HidUsage::KeyB, 'b', 48),
    Letter(HidUsage::KeyN, 'n', 49),
    Letter(HidUsage::KeyM, 'm', 50),

    // The digit row: Ctrl gives only NUL (on 2) and RS (on 6); Alt gives codes 120..129.
    Typing(HidUsage::Digit1, W('1', 2), W('!', 2), kNone, X(120)),
    Typing(HidUsage::Digit2, W('2', 3), W('@', 3), X(3), X(121)),
    Typing(HidUsage::Digit3, W('3', 4), W('#', 4), kNone, X(122)),
    Typing(HidUsage::Digit4, W('4', 5), W('$', 5), kNone, X(123)),
    Typing(HidUsage::Digit5, W('5', 6), W('%', 6), kNone, X(124)),
    Typing(HidUsage::Digit6, W('6', 7), W('^', 7), W(30, 7), X(125)),
    Typing(HidUsage::Digit7, W('7', 8), W('&', 8), kNone, X(126)),
    Typing(HidUsage::Digit8, W('8', 9), W('*', 9), kNone, X(127)),
    Typing(HidUsage::Digit9, W('9', 10), W('(', 10), kNone, X(128)),
    Typing(HidUsage::Digit0, W('0', 11), W(')', 11), kNone, X(129)),
    Typing(HidUsage::Minus, W('-', 12), W('_', 12), W(31, 12), X(130)),
    Typing(HidUsage::Equal, W('=', 13), W('+', 13), kNone, X(131)),

    Typing(HidUsage::BracketLeft, W('[', 26), W('{', 26), W(27, 26), X(26)),
    Typing(HidUsage::BracketRight, W(']', 27), W('}', 27), W(29, 27), X(27)),
    Typing(HidUsage::Semicolon, W(';', 39), W(':', 39), kNone, X(39)),
    Typing(HidUsage::Quote, W('\'', 40), W('"', 40), kNone, X(40)),
    Typing(HidUsage::Backquote, W('`', 41), W('~', 41), kNone, X(41)),
    Typing(HidUsage::Backslash, W('\\', 43), W('|', 43), W(28, 43), X(43)),
    // The ISO keyboard's key left of Enter sits where the US backslash is, and gives its scan.
    Typing(HidUsage::NonUsHash, W('\\', 43), W('|', 43), W(28, 43), X(43)),
    Typing(HidUsage::Comma, W(',', 51), W('<', 51), kNone, X(51)),
    Typing(HidUsage::Period, W('.', 52), W('>', 52), kNone, X(52)),
    Typing(HidUsage::Slash, W('/', 53), W('?', 53), kNone, X(53)),
    // The ISO keyboard's extra key left of Z.
    Typing(HidUsage::IntlBackslash, W('\\', 86), W('|', 86), kNone, kNone),
    Typing(HidUsage::Space, W(' ', 57), W(' ', 57), W(' ', 57), W(' ', 57)),

    Control(HidUsage::Escape, W(27, 1), W(27, 1), W(27, 1), X(1)),
    Control(HidUsage::Backspace, W(8, 14), W(8, 14), W(127, 14), X(14)),
    Control(HidUsage::Tab, W(9, 15), X(15), X(148), X(165)),
    Control(HidUsage::Enter, W(13, 28), W(13, 28), W(10, 28), X(28)),

    Function(HidUsage::F1, 59, 84, 94, 104),
    Function(HidUsage::F2, 60, 85, 95, 105),
    Function(HidUsage::F3, 61, 86, 96, 106),
    Function(HidUsage::F4, 62, 87, 97, 107),
    Function(HidUsage::F5, 63, 88, 98, 108),
    Function(HidUsage::F6, 64, 89, 99, 109),
    Function(HidUsage::F7, 65, 90, 100, 110),
    Function(HidUsage::F8, 66, 91, 101, 111),
    Function(HidUsage::F9, 67, 92, 102, 112),
    Function(HidUsage::F10, 68, 93, 103, 113),
    Function(HidUsage::F11, 133, 135, 137, 139),
    Function(HidUsage::F12, 134, 136, 138, 140),

    Cursor(HidUsage::ArrowUp, 72, 141, 152),
    Cursor(HidUsage::ArrowDown, 80, 145, 160),
    Cursor(HidUsage::ArrowLeft, 75, 115, 155),
    Cursor(HidUsage::ArrowRight, 77, 116, 157),
    Cursor(HidUsage::Home, 71, 119, 151),
    Cursor(HidUsage::End, 79, 117, 159),
    Cursor(HidUsage::PageUp, 73, 132, 153),
    Cursor(HidUsage::PageDown, 81, 118, 161),
    Cursor(HidUsage::Insert, 82, 146, 162),
    Cursor(HidUsage::Delete, 83, 147, 163),

    Keypad(HidUsage::Numpad7, X(71), W('7', 71), X(119)),
    Keypad(HidUsage::Numpad8, X(72), W('8', 72), X(141)),
    Keypad(HidUsage::Numpad9, X(73), W('9', 73), X(132)),
    Keypad(HidUsage::Numpad4, X(75), W('4', 75), X(115)),
    Keypad(HidUsage::Numpad5, X(76), W('5', 76), X(143)),
    Keypad(HidUsage::Numpad6, X(77), W('6', 77), X(116)),
    Keypad(HidUsage::Numpad1, X(79), W('1', 79), X(117)),
    Keypad(HidUsage::Numpad2, X(80), W('2', 80), X(145)),
    Keypad(HidUsage::Numpad3, X(81), W('3', 81), X(118)),
    Keypad(HidUsage::Numpad0, X(82), W('0', 82), X(146)),
    Keypad(HidUsage::NumpadDecimal, X(83), W('.', 83), X(147)),
    Control(HidUsage::NumpadSubtract, W('-', 74), W('-', 74), X(142), X(74)),
    Control(HidUsage::NumpadAdd, W('+', 78), W('+', 78), X(144), X(78)),
    Control(HidUsage::NumpadMultiply, W('*', 55), W('*', 55), X(150), X(55)),
    Control(HidUsage::NumpadDivide, W('/', 53), W('/', 53), X(149), X(164)),
    Control(HidUsage::NumpadEnter, W(13, 28), W(13, 28), W(10, 28), X(166)),
};

constexpr std::array<KeyWords, kHidUsageCount> MakeTable() {
    // Value-initialised, so usages without a row hold four empty words.
    std::array<KeyWords, kHidUsageCount> table{};
    // This runs in a constant expression, so a usage at or beyond kHidUsageCount would stop the
    // build instead of writing outside the array.
    for (const Entry& entry : kEntries) table[static_cast<size_t>(entry.key)] = entry.words;
    return table;
}

constexpr std::array<KeyWords, kHidUsageCount> kTable = MakeTable();

}  // namespace

// An empty result means that the key has no word in that shift state, as with Ctrl+1.
std::optional<BiosKey> KeyWords::With(KeyShift shift) const {
    switch (shift) {
        case KeyShift::Normal:
            return normal;
        case KeyShift::Shift:
            // The parameter hides the member of the same name, hence `this->`.
            return this->shift;
        case KeyShift::Ctrl:
            return ctrl;
        case KeyShift::Alt:
            return alt;
    }
    // Reached only for a value that is none of the four enumerators.
    return std::nullopt;
}

const KeyWords* KeyWordsOf(HidUsage key) {
    // `key` must be below kHidUsageCount, as the index is not checked here.
    const KeyWords& words = kTable[static_cast<size_t>(key)];
    // The pointer leads into the constant table, so it stays valid for the whole run and is not
    // the caller's to free.
    return words.normal ? &words : nullptr;
}

// None covers both a key without a row and a combination without a word; a caller that must tell
// them apart uses KeyWordsOf. For KeyA with Ctrl the result is character 1, scan 30.
std::optional<BiosKey> BiosWord(HidUsage key, KeyShift shift) {
    const KeyWords* words = KeyWordsOf(key);
    return words ? words->With(shift) : std::nullopt;
}
