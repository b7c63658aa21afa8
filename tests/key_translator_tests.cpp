// The keyboard the machines share: the BIOS table of key words, and the translation of key and
// text events into what the program finds in its keyboard buffer.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "pc/keyboard/bios_key_table.h"
#include "pc/keyboard/key_translator.h"
#include "tests/support/key_events.h"

namespace {

using Word = std::optional<BiosKey>;

// `W` builds a word with a character and a scan code, `X` one whose character is 0, which is how a
// key without a character shows: `X(72)` is (0,72), the word expected for the up arrow.
Word W(uint8_t ch, uint8_t scan) { return BiosKey{ch, scan}; }
Word X(uint8_t scan) { return BiosKey{0, scan}; }

// A key in a failure message: its HID usage.
std::string Name(HidUsage key) { return "usage " + std::to_string(static_cast<int>(key)); }

// The bytes go through `std::to_string`, so a control character reads as its number: Enter shows
// as "(13,28)". An empty word shows as "nothing", which keeps it apart from the real word (0,0).
std::string Show(const Word& word) {
    if (!word) return "nothing";
    return "(" + std::to_string(word->ch) + "," + std::to_string(word->scan) + ")";
}

// One combination of key and shift state. An empty `expected` means that the BIOS gives no word at
// all for it, as for Ctrl+1, which is not the same as a word of zeros.
struct TableCase {
    HidUsage key;
    KeyShift shift;
    Word expected;
};

// The rows sample the table, mostly at the ends of its runs: F1 to F10 are 59 to 68, and the jump
// to 133 for F11 gets a row of its own. Each failure message names the key and the shift state,
// because the two words alone do not tell which row went wrong.
TEST(BiosKeyTable, GivesTheWordsOfAPcBios) {
    using enum KeyShift;
    // clang-format off
    const TableCase cases[] = {
        // Cursor keys: 0 and the scan code, Shift changes nothing, Ctrl and Alt their own codes.
        {HidUsage::ArrowUp, Normal, X(72)},      {HidUsage::ArrowDown, Normal, X(80)},
        {HidUsage::ArrowLeft, Normal, X(75)},    {HidUsage::ArrowRight, Normal, X(77)},
        {HidUsage::Home, Normal, X(71)},    {HidUsage::End, Normal, X(79)},
        {HidUsage::PageUp, Normal, X(73)},  {HidUsage::PageDown, Normal, X(81)},
        {HidUsage::Insert, Normal, X(82)},  {HidUsage::Delete, Normal, X(83)},
        {HidUsage::ArrowUp, Shift, X(72)},       {HidUsage::ArrowLeft, Ctrl, X(115)},
        {HidUsage::ArrowRight, Ctrl, X(116)},    {HidUsage::Home, Ctrl, X(119)},
        {HidUsage::End, Ctrl, X(117)},      {HidUsage::PageUp, Ctrl, X(132)},
        {HidUsage::PageDown, Ctrl, X(118)}, {HidUsage::ArrowUp, Ctrl, X(141)},
        {HidUsage::ArrowUp, Alt, X(152)},        {HidUsage::Delete, Alt, X(163)},
        // Function keys.
        {HidUsage::F1, Normal, X(59)},      {HidUsage::F10, Normal, X(68)},
        {HidUsage::F1, Shift, X(84)},       {HidUsage::F10, Shift, X(93)},
        {HidUsage::F1, Ctrl, X(94)},        {HidUsage::F10, Ctrl, X(103)},
        {HidUsage::F1, Alt, X(104)},        {HidUsage::F10, Alt, X(113)},
        {HidUsage::F11, Normal, X(133)},    {HidUsage::F12, Normal, X(134)},
        {HidUsage::F11, Shift, X(135)},     {HidUsage::F12, Ctrl, X(138)},
        {HidUsage::F12, Alt, X(140)},
        // Keys with a control character.
        {HidUsage::Enter, Normal, W(13, 28)},    {HidUsage::Enter, Ctrl, W(10, 28)},
        {HidUsage::Escape, Normal, W(27, 1)},     {HidUsage::Escape, Alt, X(1)},
        {HidUsage::Backspace, Normal, W(8, 14)},  {HidUsage::Backspace, Ctrl, W(127, 14)},
        {HidUsage::Tab, Normal, W(9, 15)},        {HidUsage::Tab, Shift, X(15)},
        {HidUsage::NumpadEnter, Normal, W(13, 28)},
        // Typing keys: Ctrl+letter is its place in the alphabet, Alt+letter 0 and its scan.
        {HidUsage::KeyA, Normal, W('a', 30)},  {HidUsage::KeyA, Shift, W('A', 30)},
        {HidUsage::KeyC, Ctrl, W(3, 46)},      {HidUsage::KeyZ, Ctrl, W(26, 44)},
        {HidUsage::KeyD, Alt, X(32)},          {HidUsage::Digit1, Shift, W('!', 2)},
        {HidUsage::Digit1, Alt, X(120)},         {HidUsage::Digit0, Alt, X(129)},
        {HidUsage::Minus, Alt, X(130)},     {HidUsage::Equal, Alt, X(131)},
        {HidUsage::Digit2, Ctrl, X(3)},          {HidUsage::Digit6, Ctrl, W(30, 7)},
        {HidUsage::Digit1, Ctrl, std::nullopt},  {HidUsage::Space, Normal, W(' ', 57)},
        {HidUsage::BracketLeft, Ctrl, W(27, 26)},
        // The number pad: its cursor key, and with Shift its digit.
        {HidUsage::Numpad8, Normal, X(72)},    {HidUsage::Numpad8, Shift, W('8', 72)},
        {HidUsage::Numpad5, Shift, W('5', 76)}, {HidUsage::Numpad0, Ctrl, X(146)},
        {HidUsage::NumpadSubtract, Normal, W('-', 74)},
        // Keys the BIOS keeps to itself.
        {HidUsage::ShiftLeft, Normal, std::nullopt}, {HidUsage::CapsLock, Normal, std::nullopt},
        {HidUsage::Pause, Ctrl, std::nullopt},
    };
    // clang-format on
    for (const TableCase& c : cases)
        EXPECT_EQ(Show(BiosWord(c.key, c.shift)), Show(c.expected))
            << Name(c.key) << " shift " << static_cast<int>(c.shift);
}

// Each letter key, by its US letter: its scan code and the code Ctrl gives.
struct LetterKey {
    // The key by its place on a US keyboard. A layout may put another letter on it, which is why
    // the layout test below pairs keys and letters afresh.
    HidUsage key;
    // Held in lower case. `LetterKeyOf` compares it exactly, so looking up a capital finds
    // nothing.
    char letter;
    // Follows the rows of the keyboard and not the alphabet: Q to P are 16 to 25, A to L are 30 to
    // 38, and Z to M are 44 to 50.
    uint8_t scan;
    // The letter's place in the alphabet, 1 for 'a' to 26 for 'z'.
    uint8_t ctrlCode;
};
// clang-format off
constexpr LetterKey kLetterKeys[] = {
    {HidUsage::KeyA, 'a', 30, 1},  {HidUsage::KeyB, 'b', 48, 2},  {HidUsage::KeyC, 'c', 46, 3},
    {HidUsage::KeyD, 'd', 32, 4},  {HidUsage::KeyE, 'e', 18, 5},  {HidUsage::KeyF, 'f', 33, 6},
    {HidUsage::KeyG, 'g', 34, 7},  {HidUsage::KeyH, 'h', 35, 8},  {HidUsage::KeyI, 'i', 23, 9},
    {HidUsage::KeyJ, 'j', 36, 10}, {HidUsage::KeyK, 'k', 37, 11}, {HidUsage::KeyL, 'l', 38, 12},
    {HidUsage::KeyM, 'm', 50, 13}, {HidUsage::KeyN, 'n', 49, 14}, {HidUsage::KeyO, 'o', 24, 15},
    {HidUsage::KeyP, 'p', 25, 16}, {HidUsage::KeyQ, 'q', 16, 17}, {HidUsage::KeyR, 'r', 19, 18},
    {HidUsage::KeyS, 's', 31, 19}, {HidUsage::KeyT, 't', 20, 20}, {HidUsage::KeyU, 'u', 22, 21},
    {HidUsage::KeyV, 'v', 47, 22}, {HidUsage::KeyW, 'w', 17, 23}, {HidUsage::KeyX, 'x', 45, 24},
    {HidUsage::KeyY, 'y', 21, 25}, {HidUsage::KeyZ, 'z', 44, 26},
};
// clang-format on

const LetterKey& LetterKeyOf(char letter) {
    // Looks for the letter and not for the key. The reference returned points into the constant
    // table, so it stays valid for as long as the tests run.
    for (const LetterKey& k : kLetterKeys)
        if (k.letter == letter) return k;
    // A letter outside 'a' to 'z' can only come from a slip in a test's own data. Throwing fails
    // that test at once, where a default entry would compare against the wrong codes.
    throw std::out_of_range(std::string("no letter ") + letter);
}

// Checks all 26 letters in the four shift states. Shift and Ctrl change the character and keep the
// scan code, while Alt keeps only the scan code: for 'c' the words are (99,46), (67,46), (3,46)
// and (0,46).
TEST(BiosKeyTable, LettersSitInThePcRowsWithTheirCodes) {
    for (const LetterKey& k : kLetterKeys) {
        SCOPED_TRACE(std::string(1, k.letter));
        // In ASCII a capital stands 32 below its small letter: 'a' is 97 and 'A' is 65.
        const char capital = static_cast<char>(k.letter - 32);
        EXPECT_EQ(Show(BiosWord(k.key, KeyShift::Normal)), Show(W(k.letter, k.scan)));
        EXPECT_EQ(Show(BiosWord(k.key, KeyShift::Shift)), Show(W(capital, k.scan)));
        EXPECT_EQ(Show(BiosWord(k.key, KeyShift::Ctrl)), Show(W(k.ctrlCode, k.scan)));
        EXPECT_EQ(Show(BiosWord(k.key, KeyShift::Alt)), Show(X(k.scan)));
        // Must stop the test when it fails, because the next line follows the pointer.
        ASSERT_NE(KeyWordsOf(k.key), nullptr);
        EXPECT_EQ(KeyWordsOf(k.key)->kind, KeyKind::Typing);
    }
}

// A slip in the table most often shows as two keys with one scan code, or one word given for
// two different combinations.
TEST(BiosKeyTable, EachKeyHasItsOwnScanCodeAndEachWordOneMeaning) {
    // Keys that share a scan code on a PC: the number pad's twins of the grey keys, and the
    // ISO key that stands where the US backslash is.
    // clang-format off
    const std::set<std::pair<HidUsage, HidUsage>> twins = {
        {HidUsage::Insert, HidUsage::Numpad0},   {HidUsage::End, HidUsage::Numpad1},
        {HidUsage::ArrowDown, HidUsage::Numpad2},     {HidUsage::PageDown, HidUsage::Numpad3},
        {HidUsage::ArrowLeft, HidUsage::Numpad4},     {HidUsage::ArrowRight, HidUsage::Numpad6},
        {HidUsage::Home, HidUsage::Numpad7},     {HidUsage::ArrowUp, HidUsage::Numpad8},
        {HidUsage::PageUp, HidUsage::Numpad9},   {HidUsage::Delete, HidUsage::NumpadDecimal},
        {HidUsage::Enter, HidUsage::NumpadEnter}, {HidUsage::Slash, HidUsage::NumpadDivide},
        {HidUsage::Backslash, HidUsage::NonUsHash},
    };
    // clang-format on
    auto areTwins = [&](HidUsage a, HidUsage b) {
        // The set holds each pair in one order only, so both orders are looked up. A key also
        // counts as its own twin, since one key may give the same word in two shift states: the up
        // arrow gives (0,72) with and without Shift.
        return a == b || twins.count({a, b}) || twins.count({b, a});
    };
    // Holds the first key met with a scan code. Later keys are compared with that one, so a code
    // shared by three keys would need each later key to be a twin of the first.
    std::map<uint8_t, HidUsage> byScan;          // the key of each scan code
    std::map<uint8_t, HidUsage> byExtendedWord;  // the key of each word 0 + code
    // Counted because the two maps show only clashes. A key left out of the table clashes with
    // nothing and would go unseen without the total at the end.
    int keys = 0;
    // Walks the whole range of usage numbers and not a list of keys, so a key added to the table
    // is checked without a change here. Numbers that have no entry give a null pointer and are
    // skipped.
    for (int usage = 0; usage < kHidUsageCount; ++usage) {
        auto key = static_cast<HidUsage>(usage);
        const KeyWords* words = KeyWordsOf(key);
        if (!words) continue;
        ++keys;
        // `emplace` leaves an existing entry alone and returns it with `fresh` false, so on a
        // clash `owner` is the earlier key, which the message then names.
        auto [owner, fresh] = byScan.emplace(words->Scan(), key);
        EXPECT_TRUE(fresh || areTwins(owner->second, key))
            << Name(owner->second) << " and " << Name(key) << " both have scan code "
            << int(words->Scan());
        for (KeyShift shift : {KeyShift::Normal, KeyShift::Shift, KeyShift::Ctrl, KeyShift::Alt}) {
            Word word = words->With(shift);
            // Only words with character 0 must belong to one key. A character may come from
            // several keys: 27 is given both by Esc, as (27,1), and by Ctrl+[, as (27,26).
            if (!word || word->ch != 0) continue;
            auto [giver, added] = byExtendedWord.emplace(word->scan, key);
            EXPECT_TRUE(added || areTwins(giver->second, key))
                << "word (0," << int(word->scan) << ") given by " << Name(giver->second)
                << " and by " << Name(key);
        }
    }
    // The 102 keys of a PC keyboard less its six shift keys, three lock keys, Print Screen and
    // Pause; plus the second usage of the ISO key by Enter.
    EXPECT_EQ(keys, 92);
}

// --- The translator: sequences of window events and the keys they give. ---

struct Drained {};
using Event = std::variant<Press, Release, Text, Drained>;

// The expected action for one word in the keyboard buffer, with the character first and the scan
// code second, as in `W`.
KeyAction Key(uint8_t ch, uint8_t scan) { return {KeyAction::Kind::Key, {ch, scan}}; }
// Break and full screen put no word in the buffer, so their key part stays empty and `Describe`
// leaves it out.
const KeyAction kBreak{KeyAction::Kind::Break, {}};
const KeyAction kFullscreen{KeyAction::Kind::ToggleFullscreen, {}};

// One row of the translator test: `events` are fed in order to a fresh translator, and `expected`
// lists all the actions that must come out, in the same order. An empty list means that the events
// give nothing.
struct Sequence {
    const char* what;
    std::vector<Event> events;
    std::vector<KeyAction> expected;
};

// Turns the actions into one line, so that a failed comparison shows both lists in full and in
// order. Every action ends in a space, so Ctrl+Pause gives "break " and the letter a gives
// "(97,30) ". Both sides of a comparison must therefore come from here.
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

// A window reports a key press and the text it types as separate events, and the rows fix how the
// two are joined. The character comes from the text and the scan code from the press before it.
// Where the press alone decides, as with Ctrl+C, the text that follows must add no second key.
TEST(KeyTranslator, GivesTheKeysAPcKeyboardWould) {
    // In the rows with Alt and the number pad, the digits build a decimal number that is given
    // when Alt is released: 6 and 5 make 65. The number is kept modulo 256, so 3, 0, 0 make 300
    // and give 300 - 256 = 44. These keys have scan code 0, because no single key typed them.
    const Sequence sequences[] = {
        {"a letter types its layout's character with the key's scan code",
         {Press{HidUsage::KeyA, {}, U'a'}, Text{"a"}},
         {Key('a', 30)}},
        {"Shift types the capital",
         {Press{HidUsage::ShiftLeft, kShift}, Press{HidUsage::KeyA, kShift, U'a'}, Text{"A"}},
         {Key('A', 30)}},
        {"Caps Lock: the system's text decides",
         {Press{HidUsage::KeyA, {}, U'a'}, Text{"A"}},
         {Key('A', 30)}},
        {"another layout: the character typed, the physical key's scan code",
         {Press{HidUsage::KeyQ, {}, U'a'}, Text{"a"}},
         {Key('a', 16)}},
        {"a character of the upper half of code page 437",
         {Press{HidUsage::Digit2, {}, U'é'}, Text{"é"}},
         {Key(0x82, 3)}},
        {"a dead key types nothing until its character comes",
         {Press{HidUsage::Quote}, Press{HidUsage::KeyE, {}, U'e'}, Text{"é"}},
         {Key(0x82, 18)}},
        {"a character with no code page 437 byte is dropped",
         {Press{HidUsage::KeyE, kAltGr, U'e'}, Text{"€"}, Press{HidUsage::KeyB, {}, U'b'},
          Text{"b"}},
         {Key('b', 48)}},
        {"text with no key before it has no scan code", {Text{"xy"}}, {Key('x', 0), Key('y', 0)}},
        {"a held key repeats as the system repeats it",
         {Press{HidUsage::KeyW, {}, U'w'}, Text{"w"}, Press{HidUsage::KeyW, {}, U'w'}, Text{"w"}},
         {Key('w', 17), Key('w', 17)}},
        {"keys with a control character",
         {Press{HidUsage::Enter}, Press{HidUsage::Escape}, Press{HidUsage::Backspace},
          Press{HidUsage::Tab}},
         {Key(13, 28), Key(27, 1), Key(8, 14), Key(9, 15)}},
        {"keys without a character: 0 and the scan code",
         {Press{HidUsage::ArrowUp}, Press{HidUsage::ArrowRight}, Press{HidUsage::ArrowDown},
          Press{HidUsage::ArrowLeft}, Press{HidUsage::F1, kShift}, Press{HidUsage::F12}},
         {Key(0, 72), Key(0, 77), Key(0, 80), Key(0, 75), Key(0, 84), Key(0, 134)}},
        {"Ctrl+letter gives its control code and types nothing",
         {Press{HidUsage::KeyC, kCtrl, U'c'}, Text{"c"}},
         {Key(3, 46)}},
        {"Ctrl+letter follows the layout's letter",
         {Press{HidUsage::KeyQ, kCtrl, U'a'}},
         {Key(1, 30)}},
        {"Alt+letter gives 0 and the scan code and does not also type the letter",
         {Press{HidUsage::AltLeft, kAlt}, Press{HidUsage::KeyD, kAlt, U'd'}, Text{"d"},
          Release{HidUsage::AltLeft}},
         {Key(0, 32)}},
        {"Alt+digit", {Press{HidUsage::Digit3, kAlt, U'3'}, Text{"3"}}, {Key(0, 122)}},
        {"AltGr types the layout's third character",
         {Press{HidUsage::Digit2, kAltGr, U'2'}, Text{"@"}},
         {Key('@', 3)}},
        {"right Alt that types the key's own character is an Alt",
         {Press{HidUsage::KeyD, kAltGr, U'd'}, Text{"d"}},
         {Key(0, 32)}},
        {"right Alt that types nothing is an Alt",
         {Press{HidUsage::KeyD, kAltGr, U'd'}, Drained{}},
         {Key(0, 32)}},
        {"Alt with number-pad digits composes a character code, given when Alt is let go",
         {Press{HidUsage::AltLeft, kAlt}, Press{HidUsage::Numpad6, kAlt},
          Press{HidUsage::Numpad5, kAlt}, Release{HidUsage::Numpad5}, Release{HidUsage::AltLeft}},
         {Key(65, 0)}},
        {"a composed code wraps at 256",
         {Press{HidUsage::Numpad3, kAlt}, Press{HidUsage::Numpad0, kAlt},
          Press{HidUsage::Numpad0, kAlt}, Release{HidUsage::AltRight}},
         {Key(44, 0)}},
        {"number pad with Num Lock types digits, without it moves",
         {Press{HidUsage::Numpad8, kNumLock}, Text{"8"}, Press{HidUsage::Numpad8},
          Press{HidUsage::Numpad8, kShiftNumLock}, Press{HidUsage::Numpad4, kShift}},
         {Key('8', 72), Key(0, 72), Key(0, 72), Key('4', 75)}},
        {"Ctrl+Pause is the break key", {Press{HidUsage::Pause, kCtrl}}, {kBreak}},
        {"Pause alone, shift and lock keys give nothing",
         {Press{HidUsage::Pause}, Press{HidUsage::ShiftLeft, kShift}, Press{HidUsage::CapsLock},
          Press{HidUsage::ControlLeft, kCtrl}},
         {}},
        {"Alt+Enter is the window's, not the program's",
         {Press{HidUsage::Enter, kAlt}},
         {kFullscreen}},
        {"a key the BIOS does not know may still type its character",
         {Press{HidUsage::IntlRo, {}, U'\\'}, Text{"\\"}},
         {Key('\\', 0)}},
    };
    for (const Sequence& s : sequences) {
        // A new translator for each row, so that a press still waiting for its text or a
        // half-typed Alt code cannot reach the next row.
        KeyTranslator translator;
        for (const Event& event : s.events) {
            // The lambda is compiled once for each event type. The branches have to be `if
            // constexpr`, since a `Text` has no `key` and a `Release` has no `mods`, and an
            // ordinary `if` would not compile.
            std::visit(
                [&](const auto& e) {
                    using T = std::decay_t<decltype(e)>;
                    // `e` is a reference to const, so its plain type is taken first; without
                    // `decay_t` none of the comparisons would match.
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
        // Tells the translator that no more text is coming, so a press still held back must be
        // settled now. The row that already ends in `Drained` gets a second call here, which must
        // not give its key again.
        translator.EventsDrained();
        EXPECT_EQ(Describe(translator.TakeActions()), Describe(s.expected)) << s.what;
    }
}

// What one key press gives, once the events are drained.
std::string Pressed(HidUsage key, KeyModifiers mods, char32_t layoutChar = 0) {
    // No text event follows the press, so this suits only keys that the press itself decides: the
    // number pad, and letters with Ctrl or Alt.
    KeyTranslator translator;
    translator.Press({key, mods, layoutChar});
    // Has to come before the actions are taken, so that a press which the translator holds back
    // for its text is settled and counted.
    translator.EventsDrained();
    return Describe(translator.TakeActions());
}

// Every key of the number pad, with Num Lock off and on, with and without Shift, and with
// Ctrl: a digit key is its cursor key or its digit (Shift inverts Num Lock); the operators
// are the same either way.
TEST(KeyTranslator, EveryNumberPadKeyGivesItsOwnWords) {
    // One number pad key with the word it gives in each state of the locks and shift keys.
    struct Case {
        HidUsage key;
        // Shift and Num Lock cancel each other, so the first and fourth words of a digit key are
        // the same, and so are the second and third: Numpad7 gives (0,71), (55,71), (55,71),
        // (0,71). There is one `ctrl` word because Num Lock makes no difference to it.
        Word numLockOff, numLockOn, shiftNumLockOff, shiftNumLockOn, ctrl;
    };
    // clang-format off
    const Case cases[] = {
        {HidUsage::Numpad7, X(71), W('7', 71), W('7', 71), X(71), X(119)},
        {HidUsage::Numpad8, X(72), W('8', 72), W('8', 72), X(72), X(141)},
        {HidUsage::Numpad9, X(73), W('9', 73), W('9', 73), X(73), X(132)},
        {HidUsage::Numpad4, X(75), W('4', 75), W('4', 75), X(75), X(115)},
        {HidUsage::Numpad5, X(76), W('5', 76), W('5', 76), X(76), X(143)},
        {HidUsage::Numpad6, X(77), W('6', 77), W('6', 77), X(77), X(116)},
        {HidUsage::Numpad1, X(79), W('1', 79), W('1', 79), X(79), X(117)},
        {HidUsage::Numpad2, X(80), W('2', 80), W('2', 80), X(80), X(145)},
        {HidUsage::Numpad3, X(81), W('3', 81), W('3', 81), X(81), X(118)},
        {HidUsage::Numpad0, X(82), W('0', 82), W('0', 82), X(82), X(146)},
        {HidUsage::NumpadDecimal, X(83), W('.', 83), W('.', 83), X(83), X(147)},
        {HidUsage::NumpadSubtract, W('-', 74), W('-', 74), W('-', 74), W('-', 74), X(142)},
        {HidUsage::NumpadAdd, W('+', 78), W('+', 78), W('+', 78), W('+', 78), X(144)},
        {HidUsage::NumpadMultiply, W('*', 55), W('*', 55), W('*', 55), W('*', 55), X(150)},
        {HidUsage::NumpadDivide, W('/', 53), W('/', 53), W('/', 53), W('/', 53), X(149)},
        {HidUsage::NumpadEnter, W(13, 28), W(13, 28), W(13, 28), W(13, 28), W(10, 28)},
    };
    // clang-format on
    auto shown = [](const Word& word) {
        // Wraps the bare word in an action, so that it gets the same text as `Pressed` returns,
        // with the space at its end. An empty word becomes an empty list, which reads "nothing".
        return word ? Describe({{KeyAction::Kind::Key, *word}}) : Describe({});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.key));
        EXPECT_EQ(Pressed(c.key, {}), shown(c.numLockOff));
        EXPECT_EQ(Pressed(c.key, kNumLock), shown(c.numLockOn));
        EXPECT_EQ(Pressed(c.key, kShift), shown(c.shiftNumLockOff));
        EXPECT_EQ(Pressed(c.key, kShiftNumLock), shown(c.shiftNumLockOn));
        EXPECT_EQ(Pressed(c.key, kCtrl), shown(c.ctrl));
        // Ctrl wins over Num Lock: Numpad7 with both must still give (0,119) and not the digit.
        EXPECT_EQ(Pressed(c.key, {.ctrl = true, .numLock = true}), shown(c.ctrl));
    }
}

// On layouts whose letters sit on other keys, Ctrl and Alt with a letter give the words of
// the letter the key types, for every letter.
TEST(KeyTranslator, CtrlAndAltFollowTheLettersOfTheLayout) {
    // A keyboard layout told as its differences from the US one.
    struct Layout {
        const char* name;
        // A letter of 0 says that the key types no letter on this layout, so it is taken out of
        // the list and not paired again.
        std::vector<std::pair<HidUsage, char>> moved;  // the keys whose letter differs from US
    };
    const Layout layouts[] = {
        {"QWERTZ", {{HidUsage::KeyY, 'z'}, {HidUsage::KeyZ, 'y'}}},
        {"AZERTY",
         {{HidUsage::KeyQ, 'a'},
          {HidUsage::KeyA, 'q'},
          {HidUsage::KeyW, 'z'},
          {HidUsage::KeyZ, 'w'},
          {HidUsage::Semicolon, 'm'},
          {HidUsage::KeyM, 0}}},  // types a comma there
    };
    for (const Layout& layout : layouts) {
        // Starts from the US pairs and then applies the differences, so the letters that stay in
        // place are tested on each layout too.
        std::vector<std::pair<HidUsage, char>> keys;
        for (const LetterKey& k : kLetterKeys) keys.push_back({k.key, k.letter});
        for (const auto& [movedKey, letter] : layout.moved) {
            const HidUsage key = movedKey;  // a lambda may not capture a structured binding
            // Removes the key's US letter before the new one is added, or the key would be tested
            // with both. Semicolon has no US letter, so nothing is removed for it.
            std::erase_if(keys, [&](const auto& entry) { return entry.first == key; });
            if (letter) keys.push_back({key, letter});
        }
        // Guards the layout lists: each layout must still have 26 letter keys. AZERTY loses one
        // with KeyM and gains one with Semicolon. A moved key left out of a list would not always
        // change this number.
        ASSERT_EQ(keys.size(), 26u) << layout.name;
        for (auto [key, letter] : keys) {
            SCOPED_TRACE(std::string(layout.name) + " " + Name(key) + " types " + letter);
            // The entry of the letter typed, which may belong to another key than the one pressed.
            // On QWERTZ, KeyY types 'z', so the codes come from the US Z key.
            const LetterKey& typed = LetterKeyOf(letter);
            // For KeyY on QWERTZ this expects (26,44), the word of Ctrl+Z, and not (25,21), which
            // is that of the key's US letter.
            EXPECT_EQ(Pressed(key, kCtrl, static_cast<char32_t>(letter)),
                      Describe({Key(typed.ctrlCode, typed.scan)}));
            // With Alt the scan code too is that of the letter: (0,44) for the same key.
            EXPECT_EQ(Pressed(key, kAlt, static_cast<char32_t>(letter)),
                      Describe({Key(0, typed.scan)}));
        }
    }
}

// When the window loses the keyboard, the release of a held key may never arrive, so `Reset` must
// drop everything that waits on one.
TEST(KeyTranslator, ForgetsHeldKeysWhenTheWindowLosesTheKeyboard) {
    KeyTranslator translator;
    // Starts an Alt code with the digit 6. Without the reset, the release of Alt below would give
    // character 6.
    translator.Press({HidUsage::Numpad6, kAlt, 0});
    translator.Reset();
    translator.Release(HidUsage::AltLeft);
    // The text must stand alone, with scan code 0; any other scan code would mean that the number
    // pad key was still remembered.
    translator.Text("z");
    // The actions are taken without `EventsDrained`, so the text must have become a key by the
    // time `Text` returned.
    EXPECT_EQ(Describe(translator.TakeActions()), Describe({Key('z', 0)}));
}

}  // namespace
