#pragma once
// Random bytes from the kernel (getrandom, through getentropy) or, in the page, the browser;
// for room codes and tokens nobody may guess.

#include <cstdint>
#include <span>

#include "host/expected.h"

// Fills `bytes`; why not when the kernel gives none (the bytes are then no secret).
Expected<void> FillRandom(std::span<uint8_t> bytes);
