#pragma once
// The physical keys of a keyboard, whatever its layout, as USB HID names them (the keyboard
// usage page). SDL's scancodes and the browser's KeyboardEvent.code name the same keys, so
// every machine reaches the one BIOS key table through these numbers. The names are those of
// KeyboardEvent.code.

#include <cstdint>

// clang-format off
enum class HidUsage : uint8_t {
    None = 0x00,
    KeyA = 0x04, KeyB, KeyC, KeyD, KeyE, KeyF, KeyG, KeyH, KeyI, KeyJ, KeyK, KeyL, KeyM, KeyN,
    KeyO, KeyP, KeyQ, KeyR, KeyS, KeyT, KeyU, KeyV, KeyW, KeyX, KeyY, KeyZ,
    Digit1 = 0x1E, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
    Enter = 0x28, Escape, Backspace, Tab, Space, Minus, Equal, BracketLeft, BracketRight,
    Backslash,
    NonUsHash = 0x32,  // the ISO keyboard's key left of Enter; the browser calls it Backslash
    Semicolon = 0x33, Quote, Backquote, Comma, Period, Slash, CapsLock,
    F1 = 0x3A, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    PrintScreen = 0x46, ScrollLock, Pause, Insert, Home, PageUp, Delete, End, PageDown,
    ArrowRight = 0x4F, ArrowLeft, ArrowDown, ArrowUp,
    NumLock = 0x53, NumpadDivide, NumpadMultiply, NumpadSubtract, NumpadAdd, NumpadEnter,
    Numpad1 = 0x59, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
    Numpad0, NumpadDecimal,
    IntlBackslash = 0x64,  // the ISO keyboard's extra key left of Z
    ContextMenu = 0x65,
    IntlRo = 0x87,
    IntlYen = 0x89,
    ControlLeft = 0xE0, ShiftLeft, AltLeft, MetaLeft, ControlRight, ShiftRight, AltRight,
    MetaRight,
};
// clang-format on

// One past the largest usage a keyboard key has.
inline constexpr int kHidUsageCount = 256;

inline constexpr HidUsage HidUsageAfter(HidUsage first, int steps) {
    return static_cast<HidUsage>(static_cast<int>(first) + steps);
}
