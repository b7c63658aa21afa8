/*
 * Draws a text as a coloured band over the bottom of an existing picture. The text is first cut
 * into lines that fit the width, then the oldest lines are dropped if there are too many, and only
 * then is the band's height known, filled and written on. The pixels above the band stay as they
 * were.
 */
#include "pc/video/notice_picture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "pc/video/video.h"

namespace {

constexpr uint32_t kNoticeBackground = kStandardColors[1];  // blue
constexpr uint32_t kNoticeText = kStandardColors[15];       // white

// The text cut into lines of at most `columns` characters; a carriage return is dropped.
std::vector<std::string> Lines(std::string_view text, int columns) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        // Cut only when a further character arrives, so a line that exactly fills the width and
        // then ends in '\n' gives no extra empty line.
        if (static_cast<int>(line.size()) == columns) {
            lines.push_back(std::move(line));
            line.clear();
        }
        line += c;
    }
    // Keeps a last line that has no '\n'; a text that ends in '\n' adds no empty line.
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace

void DrawNotice(std::string_view text, const TextFont& font, PixelSize picture,
                std::span<uint32_t> pixels) {
    const int columns = picture.width / kGlyphWidth;
    // A picture 25 glyphs high takes at most 12 lines.
    const int maxLines = picture.height / kGlyphHeight / 2;
    if (columns == 0 || maxLines == 0) return;
    std::vector<std::string> lines = Lines(text, columns);
    if (static_cast<int>(lines.size()) > maxLines)
        lines.erase(lines.begin(), lines.end() - maxLines);

    const int top = picture.height - static_cast<int>(lines.size()) * kGlyphHeight;
    // Filled across the full width, since glyphs cover neither the space after a short line nor a
    // remainder narrower than a glyph.
    std::fill(pixels.begin() + static_cast<ptrdiff_t>(top) * picture.width, pixels.end(),
              kNoticeBackground);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int y = top + static_cast<int>(i) * kGlyphHeight;
        for (size_t column = 0; column < lines[i].size(); ++column)
            DrawGlyph(font, static_cast<uint8_t>(lines[i][column]), kNoticeText, kNoticeBackground,
                      pixels.subspan(static_cast<size_t>(y) * picture.width + column * kGlyphWidth),
                      picture.width);
    }
}
