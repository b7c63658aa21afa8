#pragma once
// Which parts of a picture changed since it was last shown: a display that draws only those
// (the window's own drawing, the web page's canvas) keeps the picture it showed and compares.

#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "pc/video/screen_picture.h"

// The parts of a picture of `size` in which `now` differs from `shown` (squares of 16 pixels,
// side by side ones joined, and the same columns in the squares below joined to them), and
// `shown` brought up to `now` (only its rows that differ are copied); the whole picture when
// `shown` is of another size. The pixels are colours (uint32_t) or colour numbers (uint8_t).
template <typename Pixel>
std::vector<PixelRect> TakeChangedParts(std::vector<Pixel>& shown,
                                        std::type_identity_t<std::span<const Pixel>> now,
                                        PixelSize size);

extern template std::vector<PixelRect> TakeChangedParts(std::vector<uint8_t>&,
                                                        std::span<const uint8_t>, PixelSize);
extern template std::vector<PixelRect> TakeChangedParts(std::vector<uint32_t>&,
                                                        std::span<const uint32_t>, PixelSize);
