// The page's keys: each KeyboardEvent.code a PC key has, and the USB HID usage (as the HID usage
// tables number it) that leads to the BIOS key table.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "machines/page/dom_key_code.h"
#include "pc/keyboard/bios_key_table.h"

// Checks the lookup from browser code strings to HID usages, first alone and then chained into the
// BIOS key table. One table pins the exact usage number of each listed name, a second list pins
// names that must be refused, and the last test feeds the found usage to BiosWord and compares the
// resulting character and scan code. The tests share no state, so they can run in any order. The
// mapping is many to one: MetaLeft and OSLeft both give 0xE3.
TEST(DomKeyCode, EachCodeNamesItsHidUsage) {
    // clang-format off
    const std::pair<const char*, int> codes[] = {
        {"KeyA", 0x04},
        {"KeyB", 0x05},
        {"KeyC", 0x06},
        {"KeyD", 0x07},
        {"KeyE", 0x08},
        {"KeyF", 0x09},
        {"KeyG", 0x0a},
        {"KeyH", 0x0b},
        {"KeyI", 0x0c},
        {"KeyJ", 0x0d},
        {"KeyK", 0x0e},
        {"KeyL", 0x0f},
        {"KeyM", 0x10},
        {"KeyN", 0x11},
        {"KeyO", 0x12},
        {"KeyP", 0x13},
        {"KeyQ", 0x14},
        {"KeyR", 0x15},
        {"KeyS", 0x16},
        {"KeyT", 0x17},
        {"KeyU", 0x18},
        {"KeyV", 0x19},
        {"KeyW", 0x1a},
        {"KeyX", 0x1b},
        {"KeyY", 0x1c},
        {"KeyZ", 0x1d},
        {"Digit1", 0x1e},
        {"Digit2", 0x1f},
        {"Digit3", 0x20},
        {"Digit4", 0x21},
        {"Digit5", 0x22},
        {"Digit6", 0x23},
        {"Digit7", 0x24},
        {"Digit8", 0x25},
        {"Digit9", 0x26},
        {"Digit0", 0x27},
        {"Enter", 0x28},
        {"Escape", 0x29},
        {"Backspace", 0x2a},
        {"Tab", 0x2b},
        {"Space", 0x2c},
        {"Minus", 0x2d},
        {"Equal", 0x2e},
        {"BracketLeft", 0x2f},
        {"BracketRight", 0x30},
        {"Backslash", 0x31},
        {"Semicolon", 0x33},
        {"Quote", 0x34},
        {"Backquote", 0x35},
        {"Comma", 0x36},
        {"Period", 0x37},
        {"Slash", 0x38},
        {"CapsLock", 0x39},
        {"F1", 0x3a},
        {"F2", 0x3b},
        {"F3", 0x3c},
        {"F4", 0x3d},
        {"F5", 0x3e},
        {"F6", 0x3f},
        {"F7", 0x40},
        {"F8", 0x41},
        {"F9", 0x42},
        {"F10", 0x43},
        {"F11", 0x44},
        {"F12", 0x45},
        {"PrintScreen", 0x46},
        {"ScrollLock", 0x47},
        {"Pause", 0x48},
        {"Insert", 0x49},
        {"Home", 0x4a},
        {"PageUp", 0x4b},
        {"Delete", 0x4c},
        {"End", 0x4d},
        {"PageDown", 0x4e},
        {"ArrowRight", 0x4f},
        {"ArrowLeft", 0x50},
        {"ArrowDown", 0x51},
        {"ArrowUp", 0x52},
        {"NumLock", 0x53},
        {"NumpadDivide", 0x54},
        {"NumpadMultiply", 0x55},
        {"NumpadSubtract", 0x56},
        {"NumpadAdd", 0x57},
        {"NumpadEnter", 0x58},
        {"Numpad1", 0x59},
        {"Numpad2", 0x5a},
        {"Numpad3", 0x5b},
        {"Numpad4", 0x5c},
        {"Numpad5", 0x5d},
        {"Numpad6", 0x5e},
        {"Numpad7", 0x5f},
        {"Numpad8", 0x60},
        {"Numpad9", 0x61},
        {"Numpad0", 0x62},
        {"NumpadDecimal", 0x63},
        {"IntlBackslash", 0x64},
        {"ContextMenu", 0x65},
        {"IntlRo", 0x87},
        {"IntlYen", 0x89},
        {"ControlLeft", 0xe0},
        {"ShiftLeft", 0xe1},
        {"AltLeft", 0xe2},
        {"MetaLeft", 0xe3},
        {"ControlRight", 0xe4},
        {"ShiftRight", 0xe5},
        {"AltRight", 0xe6},
        {"MetaRight", 0xe7},
        {"OSLeft", 0xE3}, {"OSRight", 0xE7},
    };
    // clang-format on
    for (auto [code, usage] : codes) {
        std::optional<HidUsage> found = HidUsageOfCode(code);
        // Must come before the dereference below, since reading an empty optional is undefined. A
        // missing code ends the test here, so later rows go unchecked, while a wrong usage is
        // reported and the loop goes on.
        ASSERT_TRUE(found.has_value()) << code;
        EXPECT_EQ(static_cast<int>(*found), usage) << code;
    }
}

// Matching is exact: "keya" fails on case and "KeyA " on its trailing blank, though "KeyA" is
// found.
TEST(DomKeyCode, NamesOfNoPcKeyGiveNothing) {
    for (const char* code : {"", "Fn", "Unidentified", "keya", "KeyA ", "MediaPlayPause", "Lang1"})
        EXPECT_FALSE(HidUsageOfCode(code).has_value()) << '"' << code << '"';
}

// The keys the programs are played with reach the right BIOS words through their code.
TEST(DomKeyCode, LeadsToTheBiosWords) {
    // Each word is a character and a scan code; keys that type no character have 0 as the
    // character. Numpad8 therefore equals ArrowUp, {0, 72}, while Digit8 gives {'8', 9}.
    const std::pair<const char*, BiosKey> keys[] = {
        {"KeyW", {'w', 17}},       {"ArrowUp", {0, 72}}, {"ArrowLeft", {0, 75}},
        {"Numpad8", {0, 72}},      {"Digit8", {'8', 9}}, {"Space", {' ', 57}},
        {"Enter", {13, 28}},       {"Escape", {27, 1}},  {"F1", {0, 59}},
        {"Backslash", {'\\', 43}},
    };
    for (auto [code, word] : keys) {
        // value() throws when the code is unknown, which gtest reports as a failure of this test.
        // With KeyShift::Normal, KeyW gives the lower-case 'w'.
        std::optional<BiosKey> got = BiosWord(HidUsageOfCode(code).value(), KeyShift::Normal);
        // Having a usage does not ensure a BIOS word, so this second optional is checked before it
        // is read.
        ASSERT_TRUE(got.has_value()) << code;
        EXPECT_EQ(*got, word) << code;
    }
}
