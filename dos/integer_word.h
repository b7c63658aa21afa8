#pragma once
// The rule by which the console's integer input reads a word as a number: an optional "+" or
// "-", then decimal digits or "$" and hex digits, whose value fits in 32 bits. Only the low
// 16 bits reach the program, as a signed value.

#include <cstdint>
#include <optional>
#include <string_view>

// The 16-bit value of `word`, or none when it is no number (run-time error 106).
std::optional<int16_t> ParseIntegerWord(std::string_view word);
