#pragma once
// The three fonts of the DOS screen, in code page 437 order where they are bitmaps:
// the 8x8 graphics font, the 8x16 text-mode font, and the small stroked font of the labels.
// Their data is generated at build time from Debian's font packages (see README.md).

#include <array>
#include <cstdint>
#include <string_view>

namespace fonts {

// 8x8 graphics font: 8 row bytes per glyph, top row first, most significant bit leftmost.
const std::array<uint8_t, 256 * 8>& Bios8x8();

// 8x16 text-mode font: 16 row bytes per glyph, top row first, most significant bit leftmost.
const std::array<uint8_t, 256 * 16>& Vga8x16();

// Scale of the stroked font: at size 4 the capitals are this many pixels from their top (row 0)
// to the baseline, so they fill rows 0..9, descenders reach row 12, and "4 RIP" is 37 pixels
// wide. A label's top row is 14, 17 and 20 rows above the bottom of the screen in the three
// modes (y 336 of 350, 463 of 480, 580 of 600), and the next label starts 139 pixels (174 in
// 800x600) to the right: it fits both ways.
// Other sizes scale linearly from this.
inline constexpr int kStrokedCapHeightAtSize4 = 9;

// Calls line(x1, y1, x2, y2) for every stroke of `text` drawn at `size` (from 1), in pixels
// relative to the text's top-left corner, the top of the capitals being row 0 (# $ / ^ | and
// the brackets rise up to 2 rows above it at size 4); returns the text's width in pixels.
// Characters outside 32..126 draw nothing and advance like a blank. Allocates nothing.
template <class LineFn>
int ForEachStroke(std::string_view text, int size, LineFn&& line);

// Width in pixels of `text` drawn at `size` with the stroked font.
int StrokedTextWidth(std::string_view text, int size);

// Rows the stroked font takes at `size`, from the top of the capitals (row 0) to the lowest
// descender.
int StrokedTextHeight(int size);

namespace detail {

// The stroked font's glyphs for characters 32..126, in font units (y grows downward, x is
// relative to the glyph's centre; its advance runs from `left` to `right`).
struct StrokeSegment {
    int8_t x1, y1, x2, y2;
};
struct StrokeGlyph {
    int8_t left, right;
    uint16_t first, count;  // its segments in kStrokeSegments
};
struct StrokeMetrics {
    int capTop, baseline, lowest;  // y of the capitals' top, the baseline, the lowest descender
};
extern const std::array<StrokeGlyph, 95> kStrokeGlyphs;
extern const StrokeSegment kStrokeSegments[];
extern const StrokeMetrics kStrokeMetrics;

// Font units to pixels at `size`, rounded to nearest.
inline int StrokeUnitsToPixels(int units, int size) {
    const int clampedSize = size < 1 ? 1 : size;
    const long numerator = 2L * units * clampedSize * kStrokedCapHeightAtSize4;
    const long denominator = 2L * (kStrokeMetrics.baseline - kStrokeMetrics.capTop) * 4;
    const long shifted = numerator + denominator / 2;
    return static_cast<int>(shifted >= 0 ? shifted / denominator
                                         : -((-shifted + denominator - 1) / denominator));
}

inline const StrokeGlyph& StrokeGlyphOf(char c) {
    const auto code = static_cast<unsigned char>(c);
    return kStrokeGlyphs[code >= 32 && code <= 126 ? code - 32 : 0];
}

}  // namespace detail

template <class LineFn>
int ForEachStroke(std::string_view text, int size, LineFn&& line) {
    using detail::StrokeUnitsToPixels;
    const int top = detail::kStrokeMetrics.capTop;
    int pen = 0;  // font units from the text's left edge
    for (const char c : text) {
        const detail::StrokeGlyph& glyph = detail::StrokeGlyphOf(c);
        const int origin = pen - glyph.left;
        for (int i = glyph.first; i < glyph.first + glyph.count; ++i) {
            const detail::StrokeSegment& s = detail::kStrokeSegments[i];
            line(StrokeUnitsToPixels(origin + s.x1, size), StrokeUnitsToPixels(s.y1 - top, size),
                 StrokeUnitsToPixels(origin + s.x2, size), StrokeUnitsToPixels(s.y2 - top, size));
        }
        pen += glyph.right - glyph.left;
    }
    return StrokeUnitsToPixels(pen, size);
}

}  // namespace fonts
