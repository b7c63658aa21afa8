// The window's keyboard: the BIOS table of key words, and the translation of the window's key
// and text events into what the program finds in its keyboard buffer.

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/sdl/bios_key_table.h"
#include "platform/sdl/key_translator.h"

namespace {

using Word = std::optional<BiosKey>;

// The words are spelled as character and scan code, the two bytes a program reads from the BIOS
// keyboard buffer. Returning the optional Word instead of a bare BiosKey lets one table column
// hold both words and std::nullopt.
Word W(uint8_t ch, uint8_t scan) { return BiosKey{ch, scan}; }
// A word with character 0 marks a key that types nothing; the second byte then tells which key or
// combination it was. That byte need not be the key's own scan code: Left alone gives 75,
// Ctrl+Left gives 115.
Word X(uint8_t scan) { return BiosKey{0, scan}; }

// Words are compared as text so that a failed check prints something readable. Both bytes come out
// as decimal numbers, so control characters stay visible: W('a', 30) gives "(97,30)" and W(13, 28)
// gives "(13,28)". A missing word has its own text and cannot be mistaken for the word (0,0).
std::string Show(const Word& word) {
    if (!word) return "nothing";
    return "(" + std::to_string(word->ch) + "," + std::to_string(word->scan) + ")";
}

// One combination and the word the table must give for it; std::nullopt means that the combination
// puts nothing in the keyboard buffer.
struct TableCase {
    SDL_Scancode key;
    KeyShift shift;
    Word expected;
};

// Samples from each group of keys, asked of BiosWord directly, without the translator. The
// expected values are written out by hand instead of computed, because the codes for Shift, Ctrl
// and Alt follow no single formula: F1 goes from 59 to 84, 94 and 104, while F11 with Shift is
// 135. The checks do not stop at the first failure, so one run lists all the wrong entries.
TEST(BiosKeyTable, GivesTheWordsOfAPcBios) {
    using enum KeyShift;
    // clang-format off
    const TableCase cases[] = {
        // Cursor keys: 0 and the scan code, Shift changes nothing, Ctrl and Alt their own codes.
        {SDL_SCANCODE_UP, Normal, X(72)},      {SDL_SCANCODE_DOWN, Normal, X(80)},
        {SDL_SCANCODE_LEFT, Normal, X(75)},    {SDL_SCANCODE_RIGHT, Normal, X(77)},
        {SDL_SCANCODE_HOME, Normal, X(71)},    {SDL_SCANCODE_END, Normal, X(79)},
        {SDL_SCANCODE_PAGEUP, Normal, X(73)},  {SDL_SCANCODE_PAGEDOWN, Normal, X(81)},
        {SDL_SCANCODE_INSERT, Normal, X(82)},  {SDL_SCANCODE_DELETE, Normal, X(83)},
        {SDL_SCANCODE_UP, Shift, X(72)},       {SDL_SCANCODE_LEFT, Ctrl, X(115)},
        {SDL_SCANCODE_RIGHT, Ctrl, X(116)},    {SDL_SCANCODE_HOME, Ctrl, X(119)},
        {SDL_SCANCODE_END, Ctrl, X(117)},      {SDL_SCANCODE_PAGEUP, Ctrl, X(132)},
        {SDL_SCANCODE_PAGEDOWN, Ctrl, X(118)}, {SDL_SCANCODE_UP, Ctrl, X(141)},
        {SDL_SCANCODE_UP, Alt, X(152)},        {SDL_SCANCODE_DELETE, Alt, X(163)},
        // Function keys.
        {SDL_SCANCODE_F1, Normal, X(59)},      {SDL_SCANCODE_F10, Normal, X(68)},
        {SDL_SCANCODE_F1, Shift, X(84)},       {SDL_SCANCODE_F10, Shift, X(93)},
        {SDL_SCANCODE_F1, Ctrl, X(94)},        {SDL_SCANCODE_F10, Ctrl, X(103)},
        {SDL_SCANCODE_F1, Alt, X(104)},        {SDL_SCANCODE_F10, Alt, X(113)},
        {SDL_SCANCODE_F11, Normal, X(133)},    {SDL_SCANCODE_F12, Normal, X(134)},
        {SDL_SCANCODE_F11, Shift, X(135)},     {SDL_SCANCODE_F12, Ctrl, X(138)},
        {SDL_SCANCODE_F12, Alt, X(140)},
        // Keys with a control character.
        {SDL_SCANCODE_RETURN, Normal, W(13, 28)},    {SDL_SCANCODE_RETURN, Ctrl, W(10, 28)},
        {SDL_SCANCODE_ESCAPE, Normal, W(27, 1)},     {SDL_SCANCODE_ESCAPE, Alt, X(1)},
        {SDL_SCANCODE_BACKSPACE, Normal, W(8, 14)},  {SDL_SCANCODE_BACKSPACE, Ctrl, W(127, 14)},
        {SDL_SCANCODE_TAB, Normal, W(9, 15)},        {SDL_SCANCODE_TAB, Shift, X(15)},
        {SDL_SCANCODE_KP_ENTER, Normal, W(13, 28)},
        // Typing keys: Ctrl+letter is its place in the alphabet, Alt+letter 0 and its scan.
        {SDL_SCANCODE_A, Normal, W('a', 30)},  {SDL_SCANCODE_A, Shift, W('A', 30)},
        {SDL_SCANCODE_C, Ctrl, W(3, 46)},      {SDL_SCANCODE_Z, Ctrl, W(26, 44)},
        {SDL_SCANCODE_D, Alt, X(32)},          {SDL_SCANCODE_1, Shift, W('!', 2)},
        {SDL_SCANCODE_1, Alt, X(120)},         {SDL_SCANCODE_0, Alt, X(129)},
        {SDL_SCANCODE_MINUS, Alt, X(130)},     {SDL_SCANCODE_EQUALS, Alt, X(131)},
        {SDL_SCANCODE_2, Ctrl, X(3)},          {SDL_SCANCODE_6, Ctrl, W(30, 7)},
        {SDL_SCANCODE_1, Ctrl, std::nullopt},  {SDL_SCANCODE_SPACE, Normal, W(' ', 57)},
        {SDL_SCANCODE_LEFTBRACKET, Ctrl, W(27, 26)},
        // The number pad: its cursor key, and with Shift its digit.
        {SDL_SCANCODE_KP_8, Normal, X(72)},    {SDL_SCANCODE_KP_8, Shift, W('8', 72)},
        {SDL_SCANCODE_KP_5, Shift, W('5', 76)}, {SDL_SCANCODE_KP_0, Ctrl, X(146)},
        {SDL_SCANCODE_KP_MINUS, Normal, W('-', 74)},
        // Keys the BIOS keeps to itself.
        {SDL_SCANCODE_LSHIFT, Normal, std::nullopt}, {SDL_SCANCODE_CAPSLOCK, Normal, std::nullopt},
        {SDL_SCANCODE_PAUSE, Ctrl, std::nullopt},
    };
    // clang-format on
    for (const TableCase& c : cases)
        EXPECT_EQ(Show(BiosWord(c.key, c.shift)), Show(c.expected))
            << SDL_GetScancodeName(c.key) << " shift " << static_cast<int>(c.shift);
}

// Covers all 26 letters by rule, where the table of samples above has only a few. For D, the third
// key of its row, the four words are ('d',32), ('D',32), (4,32) and (0,32).
TEST(BiosKeyTable, LettersSitInThePcRowsWithTheirCodes) {
    // Scan codes run on without a gap from left to right within a row, so the first key's code is
    // enough to find the rest. The rows do not follow on from each other: P ends the first at 25
    // and A starts the next at 30.
    const std::pair<const char*, uint8_t> rows[] = {
        {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
    for (auto [letters, firstScan] : rows) {
        for (int i = 0; letters[i]; ++i) {
            char letter = letters[i];
            // SDL numbers its letter keys in alphabetical order, unlike the PC's scan codes, which
            // follow the rows. So the key comes from the letter and the scan code from the
            // position in the row: 'd' is SDL_SCANCODE_A + 3 here, but 30 + 2 = 32 below.
            auto key = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letter - 'a'));
            auto scan = static_cast<uint8_t>(firstScan + i);
            SCOPED_TRACE(std::string(1, letter));
            EXPECT_EQ(Show(BiosWord(key, KeyShift::Normal)), Show(W(letter, scan)));
            EXPECT_EQ(Show(BiosWord(key, KeyShift::Shift)), Show(W(letter - 'a' + 'A', scan)));
            // Ctrl gives the letter's place in the alphabet, counted from 1: 'a' gives 1 and 'z'
            // gives 26. The scan code stays the key's own.
            EXPECT_EQ(Show(BiosWord(key, KeyShift::Ctrl)), Show(W(letter - 'a' + 1, scan)));
            EXPECT_EQ(Show(BiosWord(key, KeyShift::Alt)), Show(X(scan)));
            // This must be an ASSERT: the next line dereferences the pointer, and an EXPECT would
            // carry on with a null one. A failure here ends the whole test, so the letters after
            // it go unchecked.
            ASSERT_NE(KeyWordsOf(key), nullptr);
            EXPECT_EQ(KeyWordsOf(key)->kind, KeyKind::Typing);
        }
    }
}

// A slip in the table most often shows as two keys with one scan code, or one word given for
// two different combinations.
TEST(BiosKeyTable, EachKeyHasItsOwnScanCodeAndEachWordOneMeaning) {
    // Keys that share a scan code on a PC: the number pad's twins of the grey keys, and the
    // ISO key that stands where the US backslash is.
    // clang-format off
    const std::set<std::pair<SDL_Scancode, SDL_Scancode>> twins = {
        {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0},   {SDL_SCANCODE_END, SDL_SCANCODE_KP_1},
        {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2},     {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3},
        {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4},     {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6},
        {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7},     {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8},
        {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9},   {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD},
        {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}, {SDL_SCANCODE_SLASH, SDL_SCANCODE_KP_DIVIDE},
        {SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_NONUSHASH},
    };
    // clang-format on
    auto areTwins = [&](SDL_Scancode a, SDL_Scancode b) {
        // The set holds a pair in one order only, while the loop below may meet the two keys in
        // either order, so both are looked up. A key also counts as its own twin, because one key
        // may give the same word twice: Up gives (0,72) both alone and with Shift.
        return a == b || twins.count({a, b}) || twins.count({b, a});
    };
    std::map<uint8_t, SDL_Scancode> byScan;          // the key of each scan code
    std::map<uint8_t, SDL_Scancode> byExtendedWord;  // the key of each word 0 + code
    int keys = 0;
    // Walks SDL's whole range of key numbers instead of a list kept here, so a key added to the
    // table is checked without a change to this loop.
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        auto key = static_cast<SDL_Scancode>(code);
        const KeyWords* words = KeyWordsOf(key);
        if (!words) continue;
        // Twins are counted separately, since the count is of SDL keys and not of scan codes. The
        // total expected at the end is 102 - 6 - 3 - 2 = 91, and one more for the second ISO name.
        ++keys;
        // When the scan code is already there, emplace leaves the map as it is and returns the
        // earlier entry with fresh false. So a later key is compared with the first key that had
        // the code: Return is met before the number pad's Enter, both have 28, and the twins list
        // allows it.
        auto [owner, fresh] = byScan.emplace(words->Scan(), key);
        EXPECT_TRUE(fresh || areTwins(owner->second, key))
            << SDL_GetScancodeName(owner->second) << " and " << SDL_GetScancodeName(key)
            << " both have scan code " << int(words->Scan());
        for (KeyShift shift : {KeyShift::Normal, KeyShift::Shift, KeyShift::Ctrl, KeyShift::Alt}) {
            Word word = words->With(shift);
            // Words with a character are left out, because they carry the key's own scan code and
            // the check above already tells those apart: Escape and Ctrl+[ both give character 27,
            // but with codes 1 and 26. With character 0 the second byte is all a program has to go
            // by, so it must not stand for two keys.
            if (!word || word->ch != 0) continue;
            // Keyed by the second byte alone, across the four shift states together, so a Ctrl
            // code of one key that equals the plain code of another is found too.
            auto [giver, added] = byExtendedWord.emplace(word->scan, key);
            EXPECT_TRUE(added || areTwins(giver->second, key))
                << "word (0," << int(word->scan) << ") given by "
                << SDL_GetScancodeName(giver->second) << " and by " << SDL_GetScancodeName(key);
        }
    }
    // The 102 keys of a PC keyboard less its six shift keys, three lock keys, Print Screen and
    // Pause; plus SDL's second name for the ISO key by Enter.
    EXPECT_EQ(keys, 92);
}

// --- The translator: sequences of window events and the keys they give. ---

struct Press {
    // The physical key, named by its place on a US keyboard. What it types is in layoutChar, and
    // the two may differ: SDL_SCANCODE_Q with U'a' is the key of a layout that has A there.
    SDL_Scancode key;
    // The modifiers down once this key is down, so the press of a modifier key already includes
    // itself: Left Shift comes with kShift.
    KeyModifiers mods{};
    // The character the layout gives the key without modifiers, so it stays U'a' when Shift makes
    // the text "A"; 0 for a key without one, such as Return or a dead key.
    char32_t layoutChar = 0;
};
struct Release {
    SDL_Scancode key;
};
// What the system says was typed, after layout, Shift and dead keys. It may hold several
// characters, and "xy" must give two keys.
struct Text {
    const char* utf8;
};
// The window has no more events waiting. A press that was held back to see whether text follows
// can then be settled without it.
struct Drained {};
using Event = std::variant<Press, Release, Text, Drained>;

constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kCtrl{.ctrl = true};
// The two Alts are kept apart because the left one is plainly Alt, while the right one may be
// AltGr; which it is shows only in the text that follows, or in its absence.
constexpr KeyModifiers kAlt{.leftAlt = true};
constexpr KeyModifiers kAltGr{.rightAlt = true};
constexpr KeyModifiers kNumLock{.numLock = true};
constexpr KeyModifiers kShiftNumLock{.shift = true, .numLock = true};

// The words here are plain BiosKey values, not optional: an action of kind Key has a word, and a
// press that gives nothing gives no action.
KeyAction Key(uint8_t ch, uint8_t scan) { return {KeyAction::Kind::Key, {ch, scan}}; }
const KeyAction kBreak{KeyAction::Kind::Break, {}};
const KeyAction kFullscreen{KeyAction::Kind::ToggleFullscreen, {}};

// The expected list is complete and in order, so an extra key fails the test as much as a missing
// one; an empty list means that the events give nothing.
struct Sequence {
    const char* what;
    std::vector<Event> events;
    std::vector<KeyAction> expected;
};

// Joins the actions into one string, so a failure shows the whole sequence at once: the keys for
// "xy" give "(120,0) (121,0) ".
std::string Describe(const std::vector<KeyAction>& actions) {
    std::string out;
    for (const KeyAction& a : actions) {
        if (a.kind == KeyAction::Kind::Break)
            out += "break ";
        else if (a.kind == KeyAction::Kind::ToggleFullscreen)
            out += "fullscreen ";
        else
            out += Show(a.key) + " ";
    }
    return out.empty() ? "nothing" : out;
}

// Drives the translator as a window would, event by event, and compares all it gives.
TEST(KeyTranslator, GivesTheKeysAPcKeyboardWould) {
    // Some expected numbers need working out. Pad digits 3, 0, 0 under Alt make 300, and 300 - 256
    // = 44; composed keys have scan code 0, and letting go of either Alt ends them. Where the Q
    // key types 'a', plain typing keeps Q's code 16, but Ctrl gives (1,30), with A's code. On the
    // number pad, Shift and Num Lock cancel out: either alone gives digits, both together give
    // cursor keys.
    const Sequence sequences[] = {
        {"a letter types its layout's character with the key's scan code",
         {Press{SDL_SCANCODE_A, {}, U'a'}, Text{"a"}},
         {Key('a', 30)}},
        {"Shift types the capital",
         {Press{SDL_SCANCODE_LSHIFT, kShift}, Press{SDL_SCANCODE_A, kShift, U'a'}, Text{"A"}},
         {Key('A', 30)}},
        {"Caps Lock: the system's text decides",
         {Press{SDL_SCANCODE_A, {}, U'a'}, Text{"A"}},
         {Key('A', 30)}},
        {"another layout: the character typed, the physical key's scan code",
         {Press{SDL_SCANCODE_Q, {}, U'a'}, Text{"a"}},
         {Key('a', 16)}},
        {"a character of the upper half of code page 437",
         {Press{SDL_SCANCODE_2, {}, U'é'}, Text{"é"}},
         {Key(0x82, 3)}},
        {"a dead key types nothing until its character comes",
         {Press{SDL_SCANCODE_APOSTROPHE}, Press{SDL_SCANCODE_E, {}, U'e'}, Text{"é"}},
         {Key(0x82, 18)}},
        {"a character with no code page 437 byte is dropped",
         {Press{SDL_SCANCODE_E, kAltGr, U'e'}, Text{"€"}, Press{SDL_SCANCODE_B, {}, U'b'},
          Text{"b"}},
         {Key('b', 48)}},
        {"text with no key before it has no scan code", {Text{"xy"}}, {Key('x', 0), Key('y', 0)}},
        {"a held key repeats as the system repeats it",
         {Press{SDL_SCANCODE_W, {}, U'w'}, Text{"w"}, Press{SDL_SCANCODE_W, {}, U'w'}, Text{"w"}},
         {Key('w', 17), Key('w', 17)}},
        {"keys with a control character",
         {Press{SDL_SCANCODE_RETURN}, Press{SDL_SCANCODE_ESCAPE}, Press{SDL_SCANCODE_BACKSPACE},
          Press{SDL_SCANCODE_TAB}},
         {Key(13, 28), Key(27, 1), Key(8, 14), Key(9, 15)}},
        {"keys without a character: 0 and the scan code",
         {Press{SDL_SCANCODE_UP}, Press{SDL_SCANCODE_RIGHT}, Press{SDL_SCANCODE_DOWN},
          Press{SDL_SCANCODE_LEFT}, Press{SDL_SCANCODE_F1, kShift}, Press{SDL_SCANCODE_F12}},
         {Key(0, 72), Key(0, 77), Key(0, 80), Key(0, 75), Key(0, 84), Key(0, 134)}},
        {"Ctrl+letter gives its control code and types nothing",
         {Press{SDL_SCANCODE_C, kCtrl, U'c'}, Text{"c"}},
         {Key(3, 46)}},
        {"Ctrl+letter follows the layout's letter",
         {Press{SDL_SCANCODE_Q, kCtrl, U'a'}},
         {Key(1, 30)}},
        {"Alt+letter gives 0 and the scan code and does not also type the letter",
         {Press{SDL_SCANCODE_LALT, kAlt}, Press{SDL_SCANCODE_D, kAlt, U'd'}, Text{"d"},
          Release{SDL_SCANCODE_LALT}},
         {Key(0, 32)}},
        {"Alt+digit", {Press{SDL_SCANCODE_3, kAlt, U'3'}, Text{"3"}}, {Key(0, 122)}},
        {"AltGr types the layout's third character",
         {Press{SDL_SCANCODE_2, kAltGr, U'2'}, Text{"@"}},
         {Key('@', 3)}},
        {"right Alt that types the key's own character is an Alt",
         {Press{SDL_SCANCODE_D, kAltGr, U'd'}, Text{"d"}},
         {Key(0, 32)}},
        {"right Alt that types nothing is an Alt",
         {Press{SDL_SCANCODE_D, kAltGr, U'd'}, Drained{}},
         {Key(0, 32)}},
        {"Alt with number-pad digits composes a character code, given when Alt is let go",
         {Press{SDL_SCANCODE_LALT, kAlt}, Press{SDL_SCANCODE_KP_6, kAlt},
          Press{SDL_SCANCODE_KP_5, kAlt}, Release{SDL_SCANCODE_KP_5}, Release{SDL_SCANCODE_LALT}},
         {Key(65, 0)}},
        {"a composed code wraps at 256",
         {Press{SDL_SCANCODE_KP_3, kAlt}, Press{SDL_SCANCODE_KP_0, kAlt},
          Press{SDL_SCANCODE_KP_0, kAlt}, Release{SDL_SCANCODE_RALT}},
         {Key(44, 0)}},
        {"number pad with Num Lock types digits, without it moves",
         {Press{SDL_SCANCODE_KP_8, kNumLock}, Text{"8"}, Press{SDL_SCANCODE_KP_8},
          Press{SDL_SCANCODE_KP_8, kShiftNumLock}, Press{SDL_SCANCODE_KP_4, kShift}},
         {Key('8', 72), Key(0, 72), Key(0, 72), Key('4', 75)}},
        {"Ctrl+Pause is the break key", {Press{SDL_SCANCODE_PAUSE, kCtrl}}, {kBreak}},
        {"Pause alone, shift and lock keys give nothing",
         {Press{SDL_SCANCODE_PAUSE}, Press{SDL_SCANCODE_LSHIFT, kShift},
          Press{SDL_SCANCODE_CAPSLOCK}, Press{SDL_SCANCODE_LCTRL, kCtrl}},
         {}},
        {"Alt+Enter is the window's, not the program's",
         {Press{SDL_SCANCODE_RETURN, kAlt}},
         {kFullscreen}},
        {"a key the BIOS does not know may still type its character",
         {Press{SDL_SCANCODE_INTERNATIONAL1, {}, U'\\'}, Text{"\\"}},
         {Key('\\', 0)}},
    };
    for (const Sequence& s : sequences) {
        // A new translator for each sequence, so keys held or digits composed in one cannot change
        // the next.
        KeyTranslator translator;
        for (const Event& event : s.events) {
            std::visit(
                [&](const auto& e) {
                    using T = std::decay_t<decltype(e)>;
                    // The choice has to be made at compile time: the lambda is compiled once for
                    // each event type, and with a plain if the Release version would fail on
                    // e.mods, which Release does not have.
                    if constexpr (std::is_same_v<T, Press>)
                        translator.Press({e.key, e.mods, e.layoutChar});
                    else if constexpr (std::is_same_v<T, Release>)
                        translator.Release(e.key);
                    else if constexpr (std::is_same_v<T, Text>)
                        translator.Text(e.utf8);
                    else
                        translator.EventsDrained();
                },
                event);
        }
        // Settles a press still waiting for text at the end of a sequence. Where the sequence
        // already ended with Drained, this second call must add nothing, or the expected single
        // key would appear twice.
        translator.EventsDrained();
        EXPECT_EQ(Describe(translator.TakeActions()), Describe(s.expected)) << s.what;
    }
}

// The Alt release may go to another window, so a half-composed code must not survive the loss of
// the keyboard.
TEST(KeyTranslator, ForgetsHeldKeysWhenTheWindowLosesTheKeyboard) {
    KeyTranslator translator;
    // Starts composing a code with the digit 6, which letting go of Alt would complete as (6,0).
    translator.Press({SDL_SCANCODE_KP_6, kAlt, 0});
    translator.Reset();
    // After Reset there is no code to finish, so this release must give nothing; a leftover (6,0)
    // would show in front of the 'z'.
    translator.Release(SDL_SCANCODE_LALT);
    // The expected scan code 0 shows that the pad key pressed before Reset is not taken for the
    // key that typed this character.
    translator.Text("z");
    EXPECT_EQ(Describe(translator.TakeActions()), Describe({Key('z', 0)}));
}

}  // namespace
