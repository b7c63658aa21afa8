#pragma once
// A whole decimal number as a command line, a URL or a key script writes it: digits only (no
// sign, no blank, no exponent), in min..max. Pure; the one reading of a number in the tree's
// host code.

#include <cstdint>
#include <optional>
#include <string_view>

// The number `text` spells, or none when it is empty, holds anything but the digits 0-9, or
// is outside min..max (however many digits it has).
std::optional<uint64_t> ParseDecimal(std::string_view text, uint64_t min, uint64_t max);
