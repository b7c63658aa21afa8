/*
 * Turns an SDL key and a shift state into the character and scan code a DOS program gets from the
 * BIOS for them. The list of entries, written through a small helper for each sort of key, is
 * spread at compile time over an array indexed by scancode. A lookup is then a range check and an
 * array read: BiosWord finds the key's words through KeyWordsOf and lets With pick the one for the
 * shift state. An unlisted key and a listed key with no word for that state both come back from
 * BiosWord as an empty optional.
 */
#include "platform/sdl/bios_key_table.h"

#include <array>

namespace {

using Word = std::optional<BiosKey>;

// W and X both give an optional that holds a value, even when the character is 0, so an extended
// key still counts as present where kNone does not.
constexpr Word W(uint8_t ch, uint8_t scan) { return BiosKey{ch, scan}; }
// An extended key word: no character, just the scan code.
constexpr Word X(uint8_t scan) { return BiosKey{0, scan}; }
constexpr Word kNone = std::nullopt;

// One line of the list: the scancode says which slot of the table the words go to.
struct Entry {
    SDL_Scancode key;
    KeyWords words;
};

// The words go in the order normal, Shift, Ctrl, Alt, here and in Control; the two helpers differ
// in the kind they record. Ctrl+2, for one, is X(3): character 0 with scan 3.
constexpr Entry Typing(SDL_Scancode key, Word normal, Word shift, Word ctrl, Word alt) {
    return {key, {KeyKind::Typing, normal, shift, ctrl, alt}};
}
constexpr Entry Control(SDL_Scancode key, Word normal, Word shift, Word ctrl, Word alt) {
    return {key, {KeyKind::Control, normal, shift, ctrl, alt}};
}
// The normal slot takes the cursor meaning and the Shift slot the character, so keypad 7 gives
// character 0 with scan 71 for Normal, and '7' with scan 71 for Shift. Alt has no word here.
constexpr Entry Keypad(SDL_Scancode key, Word cursor, Word character, Word ctrl) {
    return {key, {KeyKind::Keypad, cursor, character, ctrl, kNone}};
}
// A letter: its small and capital letter, Ctrl gives its place in the alphabet, Alt its scan.
constexpr Entry Letter(SDL_Scancode key, char letter, uint8_t scan) {
    // For 'q', 113 in ASCII, the capital is 113 - 97 + 65 = 81 and Ctrl gives 113 - 97 + 1 = 17.
    // The letter passed must be a small one from a to z for both sums to hold. They are worked out
    // in int, hence the casts back to a byte.
    auto small = static_cast<uint8_t>(letter);
    return Typing(key, W(small, scan), W(static_cast<uint8_t>(small - 'a' + 'A'), scan),
                  W(static_cast<uint8_t>(small - 'a' + 1), scan), X(scan));
}
// A function key: the four scan codes it has alone, with Shift, Ctrl and Alt.
constexpr Entry Function(SDL_Scancode key, uint8_t normal, uint8_t shift, uint8_t ctrl,
                         uint8_t alt) {
    // The character is 0 in all four words, so the scan code alone tells them apart: F1 is 59,
    // then 84 with Shift, 94 with Ctrl and 104 with Alt.
    return Control(key, X(normal), X(shift), X(ctrl), X(alt));
}
// A grey cursor key: Shift changes nothing.
constexpr Entry Cursor(SDL_Scancode key, uint8_t normal, uint8_t ctrl, uint8_t alt) {
    // The normal code is passed twice, so Up gives 72 with or without Shift, unlike the keypad's
    // 8, where Shift brings the character.
    return Control(key, X(normal), X(normal), X(ctrl), X(alt));
}

// The order of the lines does not matter, as each goes to the slot of its own scancode; of two
// lines for one key the later would win without a word. Each line needs a normal word, since
// KeyWordsOf takes a key without one as not listed.
constexpr Entry kEntries[] = {
    Letter(SDL_SCANCODE_Q, 'q', 16),
    Letter(SDL_SCANCODE_W, 'w', 17),
    Letter(SDL_SCANCODE_E, 'e', 18),
    Letter(SDL_SCANCODE_R, 'r', 19),
    Letter(SDL_SCANCODE_T, 't', 20),
    Letter(SDL_SCANCODE_Y, 'y', 21),
    Letter(SDL_SCANCODE_U, 'u', 22),
    Letter(SDL_SCANCODE_I, 'i', 23),
    Letter(SDL_SCANCODE_O, 'o', 24),
    Letter(SDL_SCANCODE_P, 'p', 25),
    Letter(SDL_SCANCODE_A, 'a', 30),
    Letter(SDL_SCANCODE_S, 's', 31),
    Letter(SDL_SCANCODE_D, 'd', 32),
    Letter(SDL_SCANCODE_F, 'f', 33),
    Letter(SDL_SCANCODE_G, 'g', 34),
    Letter(SDL_SCANCODE_H, 'h', 35),
    Letter(SDL_SCANCODE_J, 'j', 36),
    Letter(SDL_SCANCODE_K, 'k', 37),
    Letter(SDL_SCANCODE_L, 'l', 38),
    Letter(SDL_SCANCODE_Z, 'z', 44),
    Letter(SDL_SCANCODE_X, 'x', 45),
    Letter(SDL_SCANCODE_C, 'c', 46),
    Letter(SDL_SCANCODE_V, 'v', 47),
    Letter(SDL_SCANCODE_B, 'b', 48),
    Letter(SDL_SCANCODE_N, 'n', 49),
    Letter(SDL_SCANCODE_M, 'm', 50),

    // The digit row: Ctrl gives only NUL (on 2) and RS (on 6); Alt gives codes 120..129.
    Typing(SDL_SCANCODE_1, W('1', 2), W('!', 2), kNone, X(120)),
    Typing(SDL_SCANCODE_2, W('2', 3), W('@', 3), X(3), X(121)),
    Typing(SDL_SCANCODE_3, W('3', 4), W('#', 4), kNone, X(122)),
    Typing(SDL_SCANCODE_4, W('4', 5), W('$', 5), kNone, X(123)),
    Typing(SDL_SCANCODE_5, W('5', 6), W('%', 6), kNone, X(124)),
    Typing(SDL_SCANCODE_6, W('6', 7), W('^', 7), W(30, 7), X(125)),
    Typing(SDL_SCANCODE_7, W('7', 8), W('&', 8), kNone, X(126)),
    Typing(SDL_SCANCODE_8, W('8', 9), W('*', 9), kNone, X(127)),
    Typing(SDL_SCANCODE_9, W('9', 10), W('(', 10), kNone, X(128)),
    Typing(SDL_SCANCODE_0, W('0', 11), W(')', 11), kNone, X(129)),
    Typing(SDL_SCANCODE_MINUS, W('-', 12), W('_', 12), W(31, 12), X(130)),
    Typing(SDL_SCANCODE_EQUALS, W('=', 13), W('+', 13), kNone, X(131)),

    Typing(SDL_SCANCODE_LEFTBRACKET, W('[', 26), W('{', 26), W(27, 26), X(26)),
    Typing(SDL_SCANCODE_RIGHTBRACKET, W(']', 27), W('}', 27), W(29, 27), X(27)),
    Typing(SDL_SCANCODE_SEMICOLON, W(';', 39), W(':', 39), kNone, X(39)),
    Typing(SDL_SCANCODE_APOSTROPHE, W('\'', 40), W('"', 40), kNone, X(40)),
    Typing(SDL_SCANCODE_GRAVE, W('`', 41), W('~', 41), kNone, X(41)),
    Typing(SDL_SCANCODE_BACKSLASH, W('\\', 43), W('|', 43), W(28, 43), X(43)),
    // The ISO keyboard's key left of Enter sits where the US backslash is, and gives its scan.
    Typing(SDL_SCANCODE_NONUSHASH, W('\\', 43), W('|', 43), W(28, 43), X(43)),
    Typing(SDL_SCANCODE_COMMA, W(',', 51), W('<', 51), kNone, X(51)),
    Typing(SDL_SCANCODE_PERIOD, W('.', 52), W('>', 52), kNone, X(52)),
    Typing(SDL_SCANCODE_SLASH, W('/', 53), W('?', 53), kNone, X(53)),
    // The ISO keyboard's extra key left of Z.
    Typing(SDL_SCANCODE_NONUSBACKSLASH, W('\\', 86), W('|', 86), kNone, kNone),
    Typing(SDL_SCANCODE_SPACE, W(' ', 57), W(' ', 57), W(' ', 57), W(' ', 57)),

    Control(SDL_SCANCODE_ESCAPE, W(27, 1), W(27, 1), W(27, 1), X(1)),
    Control(SDL_SCANCODE_BACKSPACE, W(8, 14), W(8, 14), W(127, 14), X(14)),
    Control(SDL_SCANCODE_TAB, W(9, 15), X(15), X(148), X(165)),
    Control(SDL_SCANCODE_RETURN, W(13, 28), W(13, 28), W(10, 28), X(28)),

    Function(SDL_SCANCODE_F1, 59, 84, 94, 104),
    Function(SDL_SCANCODE_F2, 60, 85, 95, 105),
    Function(SDL_SCANCODE_F3, 61, 86, 96, 106),
    Function(SDL_SCANCODE_F4, 62, 87, 97, 107),
    Function(SDL_SCANCODE_F5, 63, 88, 98, 108),
    Function(SDL_SCANCODE_F6, 64, 89, 99, 109),
    Function(SDL_SCANCODE_F7, 65, 90, 100, 110),
    Function(SDL_SCANCODE_F8, 66, 91, 101, 111),
    Function(SDL_SCANCODE_F9, 67, 92, 102, 112),
    Function(SDL_SCANCODE_F10, 68, 93, 103, 113),
    Function(SDL_SCANCODE_F11, 133, 135, 137, 139),
    Function(SDL_SCANCODE_F12, 134, 136, 138, 140),

    Cursor(SDL_SCANCODE_UP, 72, 141, 152),
    Cursor(SDL_SCANCODE_DOWN, 80, 145, 160),
    Cursor(SDL_SCANCODE_LEFT, 75, 115, 155),
    Cursor(SDL_SCANCODE_RIGHT, 77, 116, 157),
    Cursor(SDL_SCANCODE_HOME, 71, 119, 151),
    Cursor(SDL_SCANCODE_END, 79, 117, 159),
    Cursor(SDL_SCANCODE_PAGEUP, 73, 132, 153),
    Cursor(SDL_SCANCODE_PAGEDOWN, 81, 118, 161),
    Cursor(SDL_SCANCODE_INSERT, 82, 146, 162),
    Cursor(SDL_SCANCODE_DELETE, 83, 147, 163),

    Keypad(SDL_SCANCODE_KP_7, X(71), W('7', 71), X(119)),
    Keypad(SDL_SCANCODE_KP_8, X(72), W('8', 72), X(141)),
    Keypad(SDL_SCANCODE_KP_9, X(73), W('9', 73), X(132)),
    Keypad(SDL_SCANCODE_KP_4, X(75), W('4', 75), X(115)),
    Keypad(SDL_SCANCODE_KP_5, X(76), W('5', 76), X(143)),
    Keypad(SDL_SCANCODE_KP_6, X(77), W('6', 77), X(116)),
    Keypad(SDL_SCANCODE_KP_1, X(79), W('1', 79), X(117)),
    Keypad(SDL_SCANCODE_KP_2, X(80), W('2', 80), X(145)),
    Keypad(SDL_SCANCODE_KP_3, X(81), W('3', 81), X(118)),
    Keypad(SDL_SCANCODE_KP_0, X(82), W('0', 82), X(146)),
    Keypad(SDL_SCANCODE_KP_PERIOD, X(83), W('.', 83), X(147)),
    Control(SDL_SCANCODE_KP_MINUS, W('-', 74), W('-', 74), X(142), X(74)),
    Control(SDL_SCANCODE_KP_PLUS, W('+', 78), W('+', 78), X(144), X(78)),
    Control(SDL_SCANCODE_KP_MULTIPLY, W('*', 55), W('*', 55), X(150), X(55)),
    Control(SDL_SCANCODE_KP_DIVIDE, W('/', 53), W('/', 53), X(149), X(164)),
    Control(SDL_SCANCODE_KP_ENTER, W(13, 28), W(13, 28), W(10, 28), X(166)),
};

// Slots that no entry fills keep the empty words they start with, which is how an unlisted key is
// known later. As this runs at compile time, a scancode beyond the array would stop the build.
constexpr std::array<KeyWords, SDL_NUM_SCANCODES> MakeTable() {
    std::array<KeyWords, SDL_NUM_SCANCODES> table{};
    for (const Entry& entry : kEntries) table[entry.key] = entry.words;
    return table;
}

// Constant and there for the whole run, so the pointers KeyWordsOf gives into it stay valid.
constexpr std::array<KeyWords, SDL_NUM_SCANCODES> kTable = MakeTable();

}  // namespace

std::optional<BiosKey> KeyWords::With(KeyShift shift) const {
    switch (shift) {
        case KeyShift::Normal:
            return normal;
        case KeyShift::Shift:
            // The parameter hides the member of the same name, so the member needs this->.
            return this->shift;
        case KeyShift::Ctrl:
            return ctrl;
        case KeyShift::Alt:
            return alt;
    }
    // Reached for a value that is none of the four enumerators, which a cast could bring.
    return std::nullopt;
}

const KeyWords* KeyWordsOf(SDL_Scancode key) {
    // SDL_NUM_SCANCODES is the size of the table, so it is itself the first index too far.
    if (key < 0 || key >= SDL_NUM_SCANCODES) return nullptr;
    const KeyWords& words = kTable[key];
    // The test asks whether a normal word is there, not whether its character is other than 0: Up,
    // with character 0 and scan 72, passes.
    return words.normal ? &words : nullptr;
}

// Ctrl+6 gives character 30 with scan 7; Ctrl+1 is listed with kNone and gives nothing, just as an
// unlisted key does.
std::optional<BiosKey> BiosWord(SDL_Scancode key, KeyShift shift) {
    const KeyWords* words = KeyWordsOf(key);
    return words ? words->With(shift) : std::nullopt;
}
