// The monitor's picture: the text screen drawn with its font and colours, the framebuffer
// through its palette, the blinking cursor, and where the picture lands in the window.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "pc/video/screen_copy.h"
#include "pc/video/screen_picture.h"

// How a failed check shows a placement: "scaleX,scaleY x,y widthxheight".
void PrintTo(const PicturePlacement& place, std::ostream* out) {
    *out << place.scaleX << "," << place.scaleY << " " << place.target.x << "," << place.target.y
         << " " << place.target.width << "x" << place.target.height;
}

namespace {

TEST(ScreenPlace, EveryModeIsShownAtTheShapeOfA43Monitor) {
    const std::pair<PixelSize, PixelSize> cases[] = {
        {{640, 350}, {640, 480}},  // EGA: its lines stretched to fill the monitor
        {{640, 400}, {640, 480}},  // the 80x25 text screen
        {{640, 480}, {640, 480}},
        {{800, 600}, {800, 600}},
    };
    for (auto [picture, shown] : cases)
        EXPECT_EQ(MonitorSize(picture), shown) << picture.width << "x" << picture.height;
}

TEST(ScreenPlace, WholeScaleIsTheLargestWholeFactorThatFits) {
    EXPECT_EQ(WholeScale({640, 480}, {1366, 768}), 1);
    EXPECT_EQ(WholeScale({640, 480}, {2560, 1440}), 3);
    EXPECT_EQ(WholeScale({640, 480}, {600, 400}), 1);  // never below 1: the window is made so
}

TEST(ScreenPlace, SharpFillsTheOutputAtTheMonitorsShapeAfterWholeFactors) {
    struct Case {
        PixelSize picture, output;
        PicturePlacement expected;
    };
    const Case cases[] = {
        // 800x600 in a 1440x1080 window: once each way, then filtered to 1.8 times.
        {{800, 600}, {1440, 1080}, {1, 1, {0, 0, 1440, 1080}}},
        // The text screen: 640 twice across (1280 of 1440), 400 twice down (800 of 1080).
        {{640, 400}, {1440, 1080}, {2, 2, {0, 0, 1440, 1080}}},
        {{640, 400}, {1920, 1440}, {3, 3, {0, 0, 1920, 1440}}},
        // EGA's 350 lines three times down (1050 of 1080), 640 twice across.
        {{640, 350}, {1440, 1080}, {2, 3, {0, 0, 1440, 1080}}},
        {{640, 480}, {1280, 960}, {2, 2, {0, 0, 1280, 960}}},
        // A wide desktop: 1440x1080 in the middle of 1920x1080, black at the sides.
        {{800, 600}, {1920, 1080}, {1, 1, {240, 0, 1440, 1080}}},
        {{640, 480}, {1920, 1200}, {2, 2, {160, 0, 1600, 1200}}},
        // A tall window: bars above and below; a size that is no multiple of 4 by 3.
        {{640, 480}, {1000, 1000}, {1, 1, {0, 125, 1000, 750}}},
        {{640, 400}, {1001, 700}, {1, 1, {34, 0, 933, 700}}},
        // Smaller than the picture: filtered down, at least once each way.
        {{800, 600}, {400, 300}, {1, 1, {0, 0, 400, 300}}},
        {{640, 480}, {0, 0}, {1, 1, {0, 0, 0, 0}}},
        {{0, 0}, {640, 480}, {1, 1, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlacePicture(c.picture, c.output, Scaling::Sharp), c.expected)
            << c.picture.width << "x" << c.picture.height << " in " << c.output.width << "x"
            << c.output.height;
    }
}

// Whole factors: each row a whole number of times in every mode, at the monitor's 4:3 shape.
// 640x480 and 800x600 repeat their columns as often; the text mode's and 640x350's columns
// fill the shape's width, scaleX or scaleX + 1 window columns each, and at least one.
TEST(ScreenPlace, WholeFactorScalingRepeatsEveryRowAWholeNumberOfTimesAtTheMonitorsShape) {
    struct Case {
        PixelSize picture, output;
        PicturePlacement expected;
    };
    const Case cases[] = {
        {{640, 480}, {1440, 1080}, {2, 2, {80, 60, 1280, 960}}},
        {{640, 480}, {1920, 1080}, {2, 2, {320, 60, 1280, 960}}},  // bars at the sides
        {{640, 480}, {2560, 1440}, {3, 3, {320, 0, 1920, 1440}}},
        {{640, 480}, {1919, 1440}, {2, 2, {319, 240, 1280, 960}}},  // one short of 3x
        {{800, 600}, {1440, 1080}, {1, 1, {320, 240, 800, 600}}},
        {{800, 600}, {1920, 1080}, {1, 1, {560, 240, 800, 600}}},
        {{800, 600}, {2400, 1800}, {3, 3, {0, 0, 2400, 1800}}},
        // The text screen's 400 rows twice (three times would be 1200), 1067 columns wide.
        {{640, 400}, {1440, 1080}, {1, 2, {186, 140, 1067, 800}}},
        {{640, 400}, {1920, 1080}, {1, 2, {426, 140, 1067, 800}}},
        {{640, 400}, {2560, 1440}, {2, 3, {480, 120, 1600, 1200}}},
        {{640, 400}, {3840, 2160}, {4, 5, {586, 80, 2667, 2000}}},
        // EGA's 350 rows three times, 1400 columns: its columns 2.1875 times.
        {{640, 350}, {1440, 1080}, {2, 3, {20, 15, 1400, 1050}}},
        {{640, 350}, {1920, 1080}, {2, 3, {260, 15, 1400, 1050}}},
        {{640, 350}, {2560, 1440}, {2, 4, {346, 20, 1867, 1400}}},
        {{640, 350}, {1280, 1024}, {1, 2, {173, 162, 933, 700}}},
        // Rows once: the 4:3 width, 533 and 467 columns, would drop columns, so each pixel is
        // shown once, wider than 4:3. A window too small for the picture even once: shrunk
        // to fit at the monitor's shape.
        {{640, 400}, {700, 500}, {1, 1, {30, 50, 640, 400}}},
        {{640, 350}, {800, 600}, {1, 1, {80, 125, 640, 350}}},
        {{640, 400}, {600, 450}, {1, 1, {0, 0, 600, 450}}},
        {{640, 480}, {600, 450}, {1, 1, {0, 0, 600, 450}}},
        {{640, 480}, {320, 480}, {1, 1, {0, 120, 320, 240}}},
        {{640, 480}, {0, 0}, {1, 1, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        const PicturePlacement place = PlacePicture(c.picture, c.output, Scaling::WholeFactor);
        EXPECT_EQ(place, c.expected) << c.picture.width << "x" << c.picture.height << " in "
                                     << c.output.width << "x" << c.output.height;
        // Where the picture fits: each row shown the same whole number of times, every column
        // at least once, and in the modes of square pixels each column as often as each row.
        if (c.output.width >= c.picture.width && c.output.height >= c.picture.height) {
            EXPECT_EQ(place.target.height, c.picture.height * place.scaleY);
            EXPECT_GE(place.target.width, c.picture.width);
            if (c.picture.width * 3 == c.picture.height * 4) {
                EXPECT_EQ(place.target.width, c.picture.width * place.scaleX);
            }
        }
    }
}

TEST(ScreenPlace, TheWindowOpensAtTheLargest43SizeThatFitsTheDesktopComfortably) {
    struct Case {
        PixelSize desktop;
        Scaling scaling;
        PixelSize expected;
    };
    const Case cases[] = {
        {{1600, 1200}, Scaling::Sharp, {1440, 1080}},
        {{1920, 1080}, Scaling::Sharp, {1296, 972}},
        {{1920, 1050}, Scaling::Sharp, {1260, 945}},  // a desktop less its task bar
        {{2560, 1440}, Scaling::Sharp, {1728, 1296}},
        {{3840, 2160}, Scaling::Sharp, {2592, 1944}},
        {{1366, 768}, Scaling::Sharp, {921, 691}},
        {{1600, 1200}, Scaling::WholeFactor, {1280, 960}},
        {{1920, 1080}, Scaling::WholeFactor, {1280, 960}},
        {{3840, 2160}, Scaling::WholeFactor, {2560, 1920}},
        // A desktop smaller than anything sensible: never below half the picture.
        {{400, 300}, Scaling::Sharp, {360, 270}},
        {{200, 150}, Scaling::Sharp, {320, 240}},
        {{200, 150}, Scaling::WholeFactor, {640, 480}},
    };
    for (const Case& c : cases) {
        const PixelSize size = WindowSizeFor({640, 480}, c.desktop, c.scaling);
        EXPECT_EQ(size, c.expected) << c.desktop.width << "x" << c.desktop.height << ": "
                                    << size.width << "x" << size.height;
    }
}

TEST(ScreenPicture, CursorBlinksEightFramesOnEightOffAt70Hz) {
    using std::chrono::milliseconds;
    // One frame is 14.27 ms: frames 0..7 lit (to 114 ms), 8..15 dark (to 228 ms).
    EXPECT_TRUE(CursorLit(milliseconds(0)));
    EXPECT_TRUE(CursorLit(milliseconds(113)));
    EXPECT_FALSE(CursorLit(milliseconds(115)));
    EXPECT_FALSE(CursorLit(milliseconds(227)));
    EXPECT_TRUE(CursorLit(milliseconds(229)));
    EXPECT_FALSE(CursorLit(milliseconds(1'100)));  // frame 77: the dark half of the 10th blink
}

TEST(ScreenPicture, TheTimeToTheCursorsBlinkEndsWhereItsLightChanges) {
    using std::chrono::milliseconds;
    EXPECT_EQ(UntilCursorBlinks(milliseconds(0)), milliseconds(115));  // frame 8 at 114.1 ms
    EXPECT_EQ(UntilCursorBlinks(milliseconds(114)), milliseconds(1));
    EXPECT_EQ(UntilCursorBlinks(milliseconds(115)), milliseconds(114));  // frame 16 at 228.3 ms
    // Every millisecond of a few seconds: the light stays until the blink and changes there,
    // which is never further than one blink away.
    for (int64_t ms = 0; ms < 5'000; ++ms) {
        const milliseconds now(ms);
        const milliseconds until = UntilCursorBlinks(now);
        ASSERT_GT(until, milliseconds(0)) << ms;
        ASSERT_LE(until, milliseconds(115)) << ms;
        EXPECT_EQ(CursorLit(now + until - milliseconds(1)), CursorLit(now)) << ms;
        EXPECT_NE(CursorLit(now + until), CursorLit(now)) << ms;
    }
}

// A font in which every glyph is blank but that of 'A': its top row has only its leftmost
// pixel, its last row all eight.
TextFont TestFont() {
    TextFont font{};
    font['A' * kGlyphHeight + 0] = 0x80;
    font['A' * kGlyphHeight + 15] = 0xFF;
    return font;
}

uint32_t PixelAt(const std::vector<uint32_t>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * kTextPicture.width + x];
}

TEST(ScreenPicture, DrawsEachCellWithItsGlyphAndAttributeColors) {
    TextScreen text;
    text.Clear(0x07);
    text.At(2, 3) = {'A', 0x1E};  // yellow on blue
    std::vector<uint32_t> pixels(kTextPicture.width * kTextPicture.height);
    const TextFont font = TestFont();
    DrawTextScreen(text, false, font, pixels);

    const int x = 3 * 8, y = 2 * 16;                       // the cell's top-left pixel
    EXPECT_EQ(PixelAt(pixels, x, y), 0xFFFF55u);           // the glyph's leftmost top pixel
    EXPECT_EQ(PixelAt(pixels, x + 1, y), 0x0000AAu);       // the rest of the row: background
    EXPECT_EQ(PixelAt(pixels, x + 7, y + 15), 0xFFFF55u);  // the last row, rightmost pixel
    EXPECT_EQ(PixelAt(pixels, x + 7, y + 14), 0x0000AAu);
    EXPECT_EQ(PixelAt(pixels, x + 8, y), 0x000000u);  // the next cell: blank on black
    EXPECT_EQ(PixelAt(pixels, x - 1, y + 15), 0x000000u);

    // Every one of the 16 colours, as foreground and as background.
    for (int color = 0; color < 16; ++color) {
        text.At(0, color) = {'A', static_cast<uint8_t>(color)};
        text.At(1, color) = {' ', static_cast<uint8_t>(color << 4)};
    }
    DrawTextScreen(text, false, font, pixels);
    // The VGA's text colours, as its default palette gives them (brown, not dark yellow).
    constexpr uint32_t kVgaColors[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    for (int color = 0; color < 16; ++color) {
        EXPECT_EQ(PixelAt(pixels, color * 8, 0), kVgaColors[color]) << color;
        EXPECT_EQ(PixelAt(pixels, color * 8 + 4, 16 + 8), kVgaColors[color]) << color;
    }
}

TEST(ScreenPicture, TheCursorLightsTwoRowsInTheColorOfItsCell) {
    TextScreen text;
    text.Clear(0x40);           // black on red: the cursor must not take the background
    text.Write('x', 0x4A);      // the cursor moves on to row 0, column 1
    text.At(0, 1).attr = 0x4B;  // light cyan on red where the cursor is
    std::vector<uint32_t> lit(kTextPicture.width * kTextPicture.height);
    std::vector<uint32_t> dark(lit.size());
    const TextFont font = TestFont();
    DrawTextScreen(text, true, font, lit);
    DrawTextScreen(text, false, font, dark);

    const int x = text.CursorColumn() * 8, y = text.CursorRow() * 16;
    for (int row = 0; row < 16; ++row) {
        const bool cursorRow = row == kCursorTopRow || row == kCursorBottomRow;
        for (int column = 0; column < 8; ++column) {
            EXPECT_EQ(PixelAt(lit, x + column, y + row), cursorRow ? 0x55FFFFu : 0xAA0000u)
                << row << "," << column;
            EXPECT_EQ(PixelAt(dark, x + column, y + row), 0xAA0000u);
        }
    }
    EXPECT_EQ(kCursorTopRow, 13);
    EXPECT_EQ(kCursorBottomRow, 14);
    // Nothing else differs.
    int differing = 0;
    for (size_t i = 0; i < lit.size(); ++i) differing += lit[i] != dark[i];
    EXPECT_EQ(differing, 16);
}

// A blink alone redraws the cursor's cell only: that cell drawn into the last picture gives
// the picture a whole drawing gives, wherever the cursor is, in either direction of the blink.
TEST(ScreenPicture, ABlinkDrawnInTheCursorsCellAloneGivesTheWholePicture) {
    const TextFont font = TestFont();
    for (auto [row, column] : {std::pair{0, 0}, std::pair{12, 40}, std::pair{24, 79}}) {
        Video video;
        video.text.Clear(0x17);
        for (int i = 0; i < row * TextScreen::kColumns + column; ++i)
            video.text.Write(i % 3 == 0 ? 'A' : ' ', static_cast<uint8_t>(0x10 + i % 16));
        video.text.At(row, column) = {'A', 0x2E};
        ASSERT_EQ(video.text.CursorRow(), row);
        ASSERT_EQ(video.text.CursorColumn(), column);
        ScreenCopy copy;
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(copy.Take(video, true));
        EXPECT_FALSE(copy.OnlyCursorBlinked());  // the first copy
        copy.Draw(font, pixels);
        for (bool lit : {false, true}) {
            EXPECT_FALSE(copy.Take(video, !lit));  // no blink: nothing new
            ASSERT_TRUE(copy.Take(video, lit));
            EXPECT_TRUE(copy.OnlyCursorBlinked());
            EXPECT_EQ(copy.DrawCursorCell(font, pixels), (PixelRect{column * 8, row * 16, 8, 16}));
            std::vector<uint32_t> whole(pixels.size());
            DrawTextScreen(video.text, lit, font, whole);
            EXPECT_EQ(pixels, whole) << row << "," << column << (lit ? " lit" : " dark");
        }
        // A change in the video memory is more than a blink.
        ++video.changes;
        ASSERT_TRUE(copy.Take(video, true));
        EXPECT_FALSE(copy.OnlyCursorBlinked());
    }
}

TEST(ScreenPicture, DrawsTheFramebufferThroughItsPalette) {
    Framebuffer graphics;
    graphics.width = 4;
    graphics.height = 2;
    graphics.palette[0] = 0x000000;
    graphics.palette[2] = 0x00AA00;
    graphics.palette[15] = 0xFF'FFFFFF;  // a stray high byte is not a colour
    graphics.palette[200] = 0x123456;
    graphics.pixels = {0, 2, 15, 200, 200, 15, 2, 0};
    std::vector<uint32_t> out(8);
    DrawFramebuffer(graphics, out);
    EXPECT_EQ(out, (std::vector<uint32_t>{0x000000, 0x00AA00, 0xFFFFFF, 0x123456, 0x123456,
                                          0xFFFFFF, 0x00AA00, 0x000000}));
}

TEST(ScreenPicture, TheFramebuffersChangesDrawnAloneGiveTheWholePicture) {
    const TextFont font{};
    Video video;
    video.graphicsShown = true;
    video.graphics.width = 40;
    video.graphics.height = 40;
    video.graphics.palette = {0x000000, 0x00AA00, 0x0000AA};
    video.graphics.pixels.assign(40 * 40, 0);
    ScreenCopy copy;
    ASSERT_TRUE(copy.Take(video, true));
    EXPECT_FALSE(copy.FramebufferChanges());  // the first copy: nothing to compare it with
    std::vector<uint32_t> pixels;
    copy.Draw(font, pixels);

    // Pixels in three squares of 16; the picture before, brought up to date by the parts
    // alone, is the picture drawn whole.
    video.graphics.At(0, 0) = 1;
    video.graphics.At(39, 17) = 2;
    video.graphics.At(16, 20) = 1;
    ++video.changes;
    ASSERT_TRUE(copy.Take(video, true));
    ASSERT_TRUE(copy.FramebufferChanges());
    const std::vector<PixelRect> parts = {{0, 0, 16, 16}, {16, 16, 24, 16}};
    EXPECT_EQ(*copy.FramebufferChanges(), parts);
    copy.DrawChanges(pixels);
    std::vector<uint32_t> whole;
    copy.Draw(font, whole);
    EXPECT_EQ(pixels, whole);

    // A new palette is a new picture, drawn whole.
    video.graphics.palette[1] = 0x55FF55;
    ++video.changes;
    ASSERT_TRUE(copy.Take(video, true));
    EXPECT_FALSE(copy.FramebufferChanges());
    // So is the text screen.
    video.graphicsShown = false;
    ++video.changes;
    ASSERT_TRUE(copy.Take(video, true));
    EXPECT_FALSE(copy.FramebufferChanges());
}

}  // namespace
