// The 8x16 glyphs we draw ourselves, for the code page 437 characters that Debian's console
// font lacks or shows with another character's glyph.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace fontgen {

using Glyph16 = std::array<uint8_t, 16>;  // 16 rows, top first; most significant bit leftmost

// Our glyph for `character`, if we draw one.
std::optional<Glyph16> OwnGlyph(char32_t character);

}  // namespace fontgen
