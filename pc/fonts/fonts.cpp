/*
 * Gives access to the generated bitmap fonts and measures text in the stroked font, working in
 * font units and converting to pixels at the end.
 */
#include "pc/fonts/fonts.h"

namespace fonts {

namespace detail {
// Defined in the source generated at build time.
extern const std::array<uint8_t, 256 * 8> kBios8x8;
extern const std::array<uint8_t, 256 * 16> kVga8x16;
}  // namespace detail

const std::array<uint8_t, 256 * 8>& Bios8x8() { return detail::kBios8x8; }

const std::array<uint8_t, 256 * 16>& Vga8x16() { return detail::kVga8x16; }

int StrokedTextWidth(std::string_view text, int size) {
    int units = 0;
    for (const char c : text) {
        const detail::StrokeGlyph& glyph = detail::StrokeGlyphOf(c);
        // Advances are summed before the single rounding, as ForEachStroke does, so both give the
        // same width.
        units += glyph.right - glyph.left;
    }
    return detail::StrokeUnitsToPixels(units, size);
}

int StrokedTextHeight(int size) {
    const detail::StrokeMetrics& m = detail::kStrokeMetrics;
    // The 1 turns a distance into a count of rows: at size 4 descenders reach row 12, which makes
    // 13 rows.
    return detail::StrokeUnitsToPixels(m.lowest - m.capTop, size) + 1;
}

}  // namespace fonts
