#pragma once
// A notice over the bottom rows of a picture: lines of text in the VGA's font, white on blue,
// across the picture's width, such as the report a program left when it ended.

#include <cstdint>
#include <span>
#include <string_view>

#include "pc/video/screen_picture.h"

// Draws `text` (code page 437 bytes, lines ended by '\n') over the bottom of the picture of
// `picture` pixels in `pixels`: one band of kGlyphHeight pixels for each line, a line longer
// than the picture is wide going on on the next; at most half of the picture's rows, the last
// lines of the text kept when it has more.
void DrawNotice(std::string_view text, const TextFont& font, PixelSize picture,
                std::span<uint32_t> pixels);
