/*
 * Checks the bitmap fonts by the pixels their tables hold and the stroked font by the lines it
 * reports. The bitmap tests cut glyphs out of one flat byte table by character code and compare
 * whole rows, pixel counts or cell edges, some with literal tables and some with other glyphs. The
 * stroked-font tests gather the callback's lines into a Drawn and hold its bounds against the
 * width the same call returned. The tests share only helpers and constant tables, so their order
 * does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "pc/fonts/fonts.h"
#include "tests/support/heap_count.h"

namespace {

using Rows16 = std::array<uint8_t, 16>;

// The glyph of a code starts at byte code * 16, one byte per row from the top, so 0x41 starts at
// byte 1040. The code has to be within 0..255. Returning an array lets callers compare whole
// glyphs with ==.
Rows16 Glyph16(int code) {
    Rows16 rows;
    std::copy_n(fonts::Vga8x16().begin() + code * 16, 16, rows.begin());
    return rows;
}

// Sums the set bits of the rows, from 0 for a blank glyph to 128 for a full cell of 16 rows by 8
// pixels.
int PixelCount(const Rows16& rows) {
    int count = 0;
    for (uint8_t row : rows) count += std::popcount(row);
    return count;
}

// ---- 8x8 graphics font -------------------------------------------------------------------

struct Glyph8Case {
    int code;
    std::array<uint8_t, 8> rows;
};

// Rows as they stand in SDL2_gfxPrimitives_font.h.
const Glyph8Case kGlyph8Cases[] = {
    {0x00, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0x01, {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E}},  // smiling face
    {0x41, {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00}},  // A
    {0xB0, {0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88}},  // light shade
    {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // full block
};

TEST(Bios8x8, GlyphsAreTheHeadersRowsInCodePageOrder) {
    for (const Glyph8Case& c : kGlyph8Cases) {
        std::array<uint8_t, 8> rows;
        // Glyphs here take eight bytes, so 0x41 is read from byte 520.
        std::copy_n(fonts::Bios8x8().begin() + c.code * 8, 8, rows.begin());
        EXPECT_EQ(rows, c.rows) << "code 0x" << std::hex << c.code;
    }
}

// ---- 8x16 text font ----------------------------------------------------------------------

TEST(Vga8x16, EveryByteShowsAGlyphExceptTheBlanks) {
    for (int code = 0; code < 256; ++code) {
        const bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
        // Comparing two truth values checks both directions: a listed blank that has pixels fails,
        // and so does any other code that has none.
        EXPECT_EQ(PixelCount(Glyph16(code)) == 0, blank) << "code 0x" << std::hex << code;
    }
}

TEST(Vga8x16, NoTwoCharactersShareAGlyph) {
    // Only the space and the no-break space look alike.
    for (int a = 1; a < 256; ++a) {
        // Starting at a + 1 compares each pair once and no glyph with itself. Code 0 stays out of
        // the outer loop because it is as blank as the space.
        for (int b = a + 1; b < 256; ++b) {
            if (a == 0x20 && b == 0xFF) continue;
            EXPECT_NE(Glyph16(a), Glyph16(b)) << std::hex << "0x" << a << " and 0x" << b;
        }
    }
}

TEST(Vga8x16, ShadesDarkenFromLightToFullBlock) {
    const int light = PixelCount(Glyph16(0xB0));
    const int medium = PixelCount(Glyph16(0xB1));
    const int dark = PixelCount(Glyph16(0xB2));
    EXPECT_EQ(PixelCount(Glyph16(0xDB)), 16 * 8);
    EXPECT_GT(light, 0);
    EXPECT_LT(light, medium);
    EXPECT_LT(medium, dark);
    EXPECT_LT(dark, 16 * 8);
    // Pixel counts alone would accept a shade built from solid and empty rows, so each row must
    // hold both set and clear pixels.
    for (int code : {0xB0, 0xB1, 0xB2}) {
        for (uint8_t row : Glyph16(code)) {
            EXPECT_NE(row, 0x00) << "every row of shade 0x" << std::hex << code << " is mixed";
            EXPECT_NE(row, 0xFF) << "every row of shade 0x" << std::hex << code << " is mixed";
        }
    }
}

struct HalfBlockCase {
    int code;
    uint8_t upperRows, lowerRows;  // the row pattern of rows 0..7 and of rows 8..15
};

const HalfBlockCase kHalfBlocks[] = {
    {0xDC, 0x00, 0xFF},  // lower half
    {0xDD, 0xF0, 0xF0},  // left half
    {0xDE, 0x0F, 0x0F},  // right half
    {0xDF, 0xFF, 0x00},  // upper half
};

TEST(Vga8x16, HalfBlocksFillTheirHalfOfTheCell) {
    for (const HalfBlockCase& c : kHalfBlocks) {
        const Rows16 rows = Glyph16(c.code);
        for (int row = 0; row < 16; ++row) {
            // For 0xDC this expects 0x00 in rows 0 to 7 and 0xFF from row 8 on. The high bit is
            // the leftmost pixel, so 0xF0 fills the left four columns.
            EXPECT_EQ(rows[row], row < 8 ? c.upperRows : c.lowerRows)
                << "code 0x" << std::hex << c.code << " row " << std::dec << row;
        }
    }
}

// Box drawing: what a glyph shows on each edge of its cell decides whether it joins its
// neighbours, so each edge must show exactly the line of the arm that leaves through it.
struct BoxCase {
    // For example, 0xB5 with 1, 1, 2, 0 has a single line up and down, a double line to the left
    // and nothing to the right.
    int code;
    int up, down, left, right;  // 0 no line, 1 single, 2 double
};

// clang-format off
const BoxCase kBoxes[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
    {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
    {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
    {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
    {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
    {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
    {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
    {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
    {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};
// clang-format on

uint8_t TopEdge(int code) { return Glyph16(code)[0]; }
uint8_t BottomEdge(int code) { return Glyph16(code)[15]; }
// Column 0 is the leftmost, picked by 0x80, and column 7 the rightmost, picked by 0x01. A line on
// row 7 alone gives 0x0080, and the 16 rows just fit the result.
uint16_t ColumnEdge(int code, int column) {  // bit n set: row n of that column is set
    uint16_t edge = 0;
    const Rows16 rows = Glyph16(code);
    for (int row = 0; row < 16; ++row) {
        if (rows[row] & (0x80 >> column)) edge |= static_cast<uint16_t>(1 << row);
    }
    return edge;
}

TEST(Vga8x16, BoxDrawingLinesMeetTheirNeighboursAtTheCellEdges) {
    // The straight lines define what a single and a double arm show on an edge.
    const uint8_t vertical[3] = {0x00, TopEdge(0xB3), TopEdge(0xBA)};              // │ ║
    const uint16_t horizontal[3] = {0, ColumnEdge(0xC4, 0), ColumnEdge(0xCD, 0)};  // ─ ═
    // If single and double looked alike on an edge, or single looked like no line, the comparisons
    // below could not tell a wrong arm from a right one, so the test stops here.
    ASSERT_NE(vertical[1], vertical[2]);
    ASSERT_NE(horizontal[1], horizontal[2]);
    ASSERT_NE(vertical[1], 0);
    ASSERT_NE(horizontal[1], 0);
    for (const BoxCase& c : kBoxes) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code);
        // The arm values index the reference edges: 0xB5 must show vertical[1] at top and bottom,
        // horizontal[2] in column 0 and horizontal[0], which is empty, in column 7.
        EXPECT_EQ(TopEdge(c.code), vertical[c.up]);
        EXPECT_EQ(BottomEdge(c.code), vertical[c.down]);
        EXPECT_EQ(ColumnEdge(c.code, 0), horizontal[c.left]);
        EXPECT_EQ(ColumnEdge(c.code, 7), horizontal[c.right]);
    }
}

// ---- Stroked font ------------------------------------------------------------------------

struct Stroke {
    int x1, y1, x2, y2;
};

// The lines of one text with the width reported for it. The bounds mean something only when there
// is at least one stroke.
struct Drawn {
    std::vector<Stroke> strokes;
    int width = 0;
    int Left() const { return Min(&Stroke::x1, &Stroke::x2); }
    int Right() const { return Max(&Stroke::x1, &Stroke::x2); }
    int Top() const { return Min(&Stroke::y1, &Stroke::y2); }
    int Bottom() const { return Max(&Stroke::y1, &Stroke::y2); }

  private:
    // Both ends of a stroke are looked at, as either may be the smaller. Without strokes the
    // starting value 1 << 20 comes back, and Max gives its negative.
    int Min(int Stroke::*a, int Stroke::*b) const {
        int m = 1 << 20;
        for (const Stroke& s : strokes) m = std::min({m, s.*a, s.*b});
        return m;
    }
    int Max(int Stroke::*a, int Stroke::*b) const {
        int m = -(1 << 20);
        for (const Stroke& s : strokes) m = std::max({m, s.*a, s.*b});
        return m;
    }
};

// The strokes come through the callback and the width from the return value, so a text that draws
// nothing still has its advance measured.
Drawn Draw(std::string_view text, int size) {
    Drawn drawn;
    drawn.width = fonts::ForEachStroke(text, size, [&](int x1, int y1, int x2, int y2) {
        drawn.strokes.push_back({x1, y1, x2, y2});
    });
    return drawn;
}

TEST(StrokedFont, PlayerLabelsFitUnderTheirTopRowAndBesideTheNextLabel) {
    // Labels stand at y 336 of 350, 463 of 480 and 580 of 600: 14 rows at most; the next
    // label begins 139 pixels to the right.
    for (const char* label : {"1 RIP", "2 RIP", "3 RIP", "4 RIP"}) {
        SCOPED_TRACE(label);
        const Drawn drawn = Draw(label, 4);
        // Bounds of an empty list are only the starting values of Min and Max, so the test ends
        // here if nothing was drawn.
        ASSERT_FALSE(drawn.strokes.empty());
        EXPECT_EQ(drawn.Top(), 0) << "the capitals start on the top row";
        EXPECT_GE(drawn.Bottom() + 1, 8) << "capitals 8 to 10 pixels tall";
        EXPECT_LE(drawn.Bottom() + 1, 10) << "capitals 8 to 10 pixels tall";
        EXPECT_GE(drawn.Left(), 0);
        EXPECT_LE(drawn.Right(), drawn.width);
        // The width may be 130 at most, which leaves at least 9 of the 139 pixels free.
        EXPECT_LT(drawn.width, 139 - 8) << "a clear gap before the next label";
    }
}

TEST(StrokedFont, StrokesStayWithinTheReportedWidthAndHeight) {
    const std::string allPrintable = [] {
        std::string s;
        // The last increment takes c to 127, which still fits a signed char, so the loop ends
        // after 95 characters.
        for (char c = 32; c <= 126; ++c) s += c;
        return s;
    }();
    for (const std::string& text : {allPrintable, std::string("gjpqy"), std::string("W")}) {
        for (int size : {1, 4, 9}) {
            SCOPED_TRACE(testing::Message() << text << " at size " << size);
            const Drawn drawn = Draw(text, size);
            EXPECT_GE(drawn.Left(), 0);
            EXPECT_LE(drawn.Right(), drawn.width);
            // Measuring a text without drawing it must agree with the width that drawing returns.
            EXPECT_EQ(drawn.width, fonts::StrokedTextWidth(text, size));
        }
    }
    // Descenders reach the last row of the reported height, and no further.
    EXPECT_EQ(Draw("gjpqy", 4).Bottom() + 1, fonts::StrokedTextHeight(4));
    // The tightest label has 350 - 336 = 14 rows below its top; the others have 480 - 463 = 17 and
    // 600 - 580 = 20.
    EXPECT_LE(fonts::StrokedTextHeight(4), 14);
}

TEST(StrokedFont, BlanksAndUnprintableCharactersDrawNothingButAdvance) {
    const int blankWidth = Draw(" ", 4).width;
    EXPECT_GT(blankWidth, 0);
    // Where char is signed, the last two characters are negative, so this also covers codes below
    // zero; the messages then print them as -128 and -1.
    for (const char* text : {" ", "\x01", "\x7F", "\x80", "\xFF"}) {
        const Drawn drawn = Draw(text, 4);
        EXPECT_TRUE(drawn.strokes.empty()) << "code " << static_cast<int>(text[0]);
        EXPECT_EQ(drawn.width, blankWidth) << "code " << static_cast<int>(text[0]);
    }
    EXPECT_EQ(Draw("", 4).width, 0);
    // The literal is split because B is a hexadecimal digit: "\x01B" would be read as one escape,
    // not as code 1 followed by B.
    EXPECT_EQ(Draw("A\x01"
                   "B",
                   4)
                  .width,
              Draw("A B", 4).width);
}

TEST(StrokedFont, SizeScalesLinearly) {
    const Drawn base = Draw("4 RIP", 4);
    const Drawn twice = Draw("4 RIP", 8);
    // Results are whole pixels, so doubling the size may miss an exact double: a base width of 40
    // would accept 79 to 81.
    EXPECT_NEAR(twice.width, 2 * base.width, 1);
    EXPECT_NEAR(twice.Bottom(), 2 * base.Bottom(), 1);
    EXPECT_NEAR(fonts::StrokedTextHeight(8), 2 * fonts::StrokedTextHeight(4), 2);
}

TEST(StrokedFont, DrawingAllocatesNothing) {
    long strokes = 0;
    const int64_t before = heap_count::Allocations();
    // The callback only counts. Draw would not do here, as its growing vector allocates and would
    // change the counter. The count then proves that strokes were produced at all.
    fonts::ForEachStroke("1 RIP 2 RIP 3 RIP 4 RIP", 4, [&](int, int, int, int) { ++strokes; });
    EXPECT_EQ(heap_count::Allocations(), before);
    EXPECT_GT(strokes, 0);
}

}  // namespace
