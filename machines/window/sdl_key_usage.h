#pragma once
// SDL names a key by its scancode, which is the key's USB HID usage: the window reaches the BIOS
// key table through it unchanged.

#include <SDL2/SDL_scancode.h>

#include "pc/keyboard/hid_usage.h"

// The key's usage; HidUsage::None for SDL's own codes beyond a keyboard's.
inline HidUsage HidUsageOf(SDL_Scancode key) {
    return key > SDL_SCANCODE_UNKNOWN && key < kHidUsageCount ? static_cast<HidUsage>(key)
                                                              : HidUsage::None;
}
