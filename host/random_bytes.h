#pragma once
// Random bytes from the kernel (getrandom, through getentropy) or, in the page, the browser;
// for room codes and tokens nobody may guess.

#include <cstdint>
#include <span>

// Fills `bytes`; throws std::runtime_error if the kernel gives none.
void FillRandom(std::span<uint8_t> bytes);
