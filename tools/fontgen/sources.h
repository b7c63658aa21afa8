// Readers for the three Debian font files the game's fonts are taken from.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fontgen {

// Thrown when a font file is missing or not in the expected form; the message says what to do.
struct FontError {
    std::string message;
};

// Reads the 256 x 8 bytes of the C array `gfxPrimitivesFontdata` from libsdl2-gfx-dev's header.
std::array<uint8_t, 256 * 8> ReadGfxFont(const std::string& path);

// One glyph of a Hershey .jhf font: horizontal extents and strokes (polylines), in font units
// with y growing downward.
struct HersheyGlyph {
    int left = 0;
    int right = 0;
    std::vector<std::vector<std::pair<int, int>>> strokes;
};

// Reads every glyph record of a .jhf file, in file order (ASCII 32 first).
std::vector<HersheyGlyph> ReadHersheyFont(const std::string& path);

// An 8x16 console font: its glyphs and, for each Unicode character it maps, the glyph index.
// A glyph may stand for several characters; its first-listed one is the character it is drawn
// for, the others are stand-ins (the font shows a double-line box corner with a single-line one).
struct ConsoleFont {
    std::vector<std::array<uint8_t, 16>> glyphs;
    std::map<char32_t, size_t> glyphOf;
    std::vector<char32_t> drawnFor;  // per glyph; 0 if the table names no character for it
};

// Reads a gzip-compressed PSF (version 1 or 2) 8x16 font with a Unicode table.
ConsoleFont ReadPsfFont(const std::string& path);

}  // namespace fontgen
