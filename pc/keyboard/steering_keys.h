#pragma once
// The steering keys, keys[player][direction], both counted from 1 (1 up, 2 right, 3 down,
// 4 left; slot 0 of each unused): one key code each, as the settings file gives them. The
// settings record holds them; the pads press them.

#include <array>
#include <cstdint>

using SteeringKeys = std::array<std::array<uint8_t, 5>, 5>;
