// The notice over a picture's bottom rows: which lines of the text land on which rows, cut at
// the picture's width, at most half its rows, the rest of the picture untouched.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/fonts/fonts.h"
#include "pc/video/notice_picture.h"
#include "pc/video/video.h"

namespace {

constexpr uint32_t kUntouched = 0x123456;

// The text each 16-pixel band of the picture shows: "" for a band left as it was, else the
// characters whose glyphs the band holds, white on blue; "?" where a cell matches no glyph.
std::vector<std::string> Bands(const std::vector<uint32_t>& pixels, PixelSize picture) {
    const TextFont& font = fonts::Vga8x16();
    std::vector<std::string> bands;
    for (int top = 0; top < picture.height; top += kGlyphHeight) {
        if (pixels[static_cast<size_t>(top) * picture.width] == kUntouched) {
            bands.emplace_back();
            continue;
        }
        std::string text;
        for (int column = 0; column < picture.width / kGlyphWidth; ++column) {
            char found = '?';
            for (int ch = 32; ch < 127 && found == '?'; ++ch) {
                bool same = true;
                for (int y = 0; y < kGlyphHeight && same; ++y)
                    for (int x = 0; x < kGlyphWidth && same; ++x) {
                        const uint32_t want = (font[ch * kGlyphHeight + y] & (0x80 >> x))
                                                  ? kStandardColors[15]
                                                  : kStandardColors[1];
                        same = pixels[static_cast<size_t>(top + y) * picture.width +
                                      column * kGlyphWidth + x] == want;
                    }
                if (same) found = static_cast<char>(ch);
            }
            text += found;
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        bands.push_back(text);
    }
    return bands;
}

TEST(Notice, TakesTheBottomRowsWrappedAtTheWidthAndKeepsTheLastLinesThatFit) {
    const PixelSize picture{32, 96};  // 4 columns, 6 rows: at most 3 lines
    struct Case {
        std::string text;
        std::vector<std::string> bands;
    };
    const Case cases[] = {
        {"ab\n", {"", "", "", "", "", "ab"}},
        {"ab\r\ncd", {"", "", "", "", "ab", "cd"}},
        {"abcdef", {"", "", "", "", "abcd", "ef"}},
        {"1\n2\n3\n4\n5", {"", "", "", "3", "4", "5"}},
        {"", {"", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint32_t> pixels(static_cast<size_t>(picture.width) * picture.height,
                                     kUntouched);
        DrawNotice(c.text, fonts::Vga8x16(), picture, pixels);
        EXPECT_EQ(Bands(pixels, picture), c.bands);
    }
}

}  // namespace
