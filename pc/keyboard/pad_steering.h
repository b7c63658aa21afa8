#pragma once
// What a gamepad push gives the program: the key word the keyboard gives for the player's
// configured key, exactly as if that key were pressed. Pure logic over plain values.

#include <array>
#include <cstdint>
#include <optional>

#include "pc/keyboard/keyboard.h"
#include "pc/keyboard/steering_keys.h"

// What a pad's Space button (or its A or Start) gives: the space bar, as the results screen
// waits for it.
inline constexpr BiosKey kPadSpaceKey{' ', 57};

// The key word for a configured key code: the arrow key itself when the code is the arrow's
// scan code for that very direction (as the shipped settings give player 2), otherwise the key
// that types that character. None for the code 0, which no key gives alone.
std::optional<BiosKey> PadKeyWord(uint8_t code, int direction);

// The direction (1..4) a stick at (x, y) points to, y growing downwards, if it is out of the
// dead zone; `held` is the direction it pointed to so far, kept until the stick is nearly back.
std::optional<int> StickDirection(int x, int y, std::optional<int> held);
