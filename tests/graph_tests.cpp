// The graphics surface: its three modes, lines, pixels, colours, text, and what every drawing
// call does when no graphics screen is open.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/fonts/fonts.h"
#include "tests/game_fixture.h"

namespace {

// Opens the graphics surface in its modes, draws on it and compares the resulting picture with
// pixel lists written out by hand, computed, or built from the font data. Every test starts from
// its own GameFixture, so screen, colour and installed drivers begin afresh. LitPixels reads the
// whole picture back in row order, which fixes the order of the expected lists. Fatal calls run
// inside EndStatus, which yields the status the program ended with, or -1 when the call simply
// returned.
constexpr const char* kNotInitialized = "BGI Error: Graphics not initialized (use InitGraph)";

struct ModeCase {
    const char* name;
    // When true, `driver` in the row is ignored: the number exists only once the test's own Graph
    // has installed the name.
    bool userDriver;  // the driver is the number InstallUserDriver("bgi256") gives
    int16_t driver, mode;
    int width, height, maxColor;
};

const ModeCase kModes[] = {
    {"ega", false, Graph::kEga, Graph::kEgaHi, 640, 350, 15},
    {"vga", false, Graph::kVga, Graph::kVgaHi, 640, 480, 15},
    {"svga800", true, 0, Graph::kSvga800, 800, 600, 255},
};

class GraphModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(GraphModes, InitGraphOpensABlackScreenOfTheModeDrawingInItsHighestColor) {
    const ModeCase& m = GetParam();
    GameFixture f;
    int16_t driver = m.userDriver ? f.graph.InstallUserDriver("bgi256") : m.driver;
    int16_t mode = m.mode;
    // InitGraph takes both arguments by reference and can overwrite them, so the number asked for
    // is kept aside to compare with afterwards.
    const int16_t driverAsked = driver;
    f.graph.InitGraph(driver, mode, ".");

    EXPECT_EQ(driver, driverAsked);
    EXPECT_EQ(mode, m.mode);
    EXPECT_TRUE(f.machine.video.graphicsShown);
    ASSERT_EQ(f.Picture().width, m.width);
    ASSERT_EQ(f.Picture().height, m.height);
    EXPECT_EQ(f.Picture().maxColor, m.maxColor);
    ASSERT_EQ(f.Picture().pixels.size(), static_cast<size_t>(m.width) * m.height);
    // Counting colour 0 over the whole buffer proves that no pixel is lit, not just a sampled few.
    EXPECT_EQ(std::count(f.Picture().pixels.begin(), f.Picture().pixels.end(), 0),
              static_cast<std::ptrdiff_t>(f.Picture().pixels.size()));
    EXPECT_EQ(f.graph.GetColor(), m.maxColor);

    // The first line drawn is in that colour.
    f.graph.Line(10, 10, 12, 10);
    EXPECT_EQ(f.Pixel(11, 10), m.maxColor);
}

TEST_P(GraphModes, GetPixelOffTheScreenGivesTheHighestColorNumber) {
    const ModeCase& m = GetParam();
    GameFixture f;
    int16_t driver = m.userDriver ? f.graph.InstallUserDriver("bgi256") : m.driver;
    int16_t mode = m.mode;
    f.graph.InitGraph(driver, mode, ".");

    const int w = m.width, h = m.height;
    // Some points miss by one on a single axis. An unchecked row-by-row index would turn (640, 0)
    // on a 640 wide screen into pixel (0, 1), which is black, so the result would be 0 and not 15.
    for (auto [x, y] : std::vector<std::pair<int, int>>{
             {-1, 0}, {0, -1}, {w, 0}, {0, h}, {w - 1, h}, {w, h - 1}, {-5000, 20}, {20, 5000}}) {
        SCOPED_TRACE("(" + std::to_string(x) + "," + std::to_string(y) + ")");
        EXPECT_EQ(f.graph.GetPixel(x, y), m.maxColor);
    }
    // The corners themselves are on the screen, and black.
    EXPECT_EQ(f.graph.GetPixel(0, 0), 0);
    EXPECT_EQ(f.graph.GetPixel(w - 1, h - 1), 0);
    f.graph.SetColor(5);
    // A line with equal ends lights one pixel. Reading 5 back shows that the last corner is really
    // looked up, where the 0 above could also come from a fixed answer.
    f.graph.Line(w - 1, h - 1, w - 1, h - 1);
    EXPECT_EQ(f.graph.GetPixel(w - 1, h - 1), 5);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllModes, GraphModes, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Graph, DriverZeroChoosesVgaAndWritesDriverAndModeBack) {
    GameFixture f;
    int16_t driver = Graph::kDetect, mode = 0;
    f.graph.InitGraph(driver, mode, ".");
    // Plain numbers rather than the Graph constants, so renumbering a constant cannot slip past
    // this check.
    EXPECT_EQ(driver, 9);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(f.Picture().width, 640);
    EXPECT_EQ(f.Picture().height, 480);
}

TEST(Graph, InitGraphClearsWhatAnEarlierScreenHeld) {
    GameFixture f;
    f.OpenVga();
    f.graph.SetColor(3);
    // The diagonal passes through both pixels examined below: at x 320 it lies at y 239.9, which
    // rounds to row 240.
    f.graph.Line(0, 0, 639, 479);
    // Opened again without CloseGraph in between; besides the pixels, the colour must return from
    // 3 to 15.
    f.OpenVga();
    EXPECT_EQ(f.Pixel(0, 0), 0);
    EXPECT_EQ(f.Pixel(320, 240), 0);
    EXPECT_EQ(f.graph.GetColor(), 15);
}

TEST(Graph, AnUnknownDriverOrModeOpensNothing) {
    struct Case {
        const char* what;
        int16_t driver, mode;
    };
    // The third row uses a number from the user range, but this fixture has installed no driver
    // under it.
    for (const Case& c : {Case{"vga driver, ega mode", Graph::kVga, Graph::kEgaHi},
                          Case{"ega driver, vga mode", Graph::kEga, Graph::kVgaHi},
                          Case{"svga mode on no driver", Graph::kFirstUserDriver, Graph::kSvga800},
                          Case{"driver 42", 42, 2}}) {
        SCOPED_TRACE(c.what);
        GameFixture f;
        int16_t driver = c.driver, mode = c.mode;
        f.graph.InitGraph(driver, mode, ".");
        EXPECT_FALSE(f.machine.video.graphicsShown);
        // The fatal end of GetPixel confirms that Graph itself holds no open screen, beyond what
        // the video flag says.
        EXPECT_EQ(EndStatus([&] { f.graph.GetPixel(0, 0); }), 1);
    }
}

TEST(Graph, AUserDriverOfAnotherNameDoesNotOpenTheSvgaMode) {
    GameFixture f;
    int16_t driver = f.graph.InstallUserDriver("vesa"), mode = Graph::kSvga800;
    f.graph.InitGraph(driver, mode, ".");
    EXPECT_FALSE(f.machine.video.graphicsShown);
}

TEST(Graph, InstallUserDriverGivesOneNumberToEachName) {
    GameFixture f;
    int16_t first = f.graph.InstallUserDriver("bgi256");
    int16_t other = f.graph.InstallUserDriver("vesa");
    EXPECT_GE(first, Graph::kFirstUserDriver);
    EXPECT_NE(other, first);
    // Asked again after another name was installed, so remembering only the latest name would not
    // be enough.
    EXPECT_EQ(f.graph.InstallUserDriver("bgi256"), first);
    EXPECT_EQ(f.graph.InstallUserDriver("vesa"), other);
}

TEST(Graph, ANoGraphicsMachineOpensNoMode) {
    HeadlessOptions options;
    options.graphics = false;
    GameFixture f("", options);
    // This pair opens a screen on a machine with graphics, so the refusal can only come from the
    // option.
    int16_t driver = Graph::kVga, mode = Graph::kVgaHi;
    f.graph.InitGraph(driver, mode, ".");
    EXPECT_FALSE(f.machine.video.graphicsShown);
    EXPECT_EQ(EndStatus([&] { f.graph.Line(0, 0, 1, 1); }), 1);
    EXPECT_EQ(f.Row(0), kNotInitialized);
}

// The lit pixels of the screen, in row order.
std::vector<std::pair<int, int>> LitPixels(GameFixture& f) {
    // Sorted by y, then x, whatever order the pixels were drawn in. Callers compare whole vectors,
    // so an expected list in another order fails even with the same pixels.
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < f.Picture().height; ++y)
        for (int x = 0; x < f.Picture().width; ++x)
            if (f.Pixel(x, y) != 0) lit.emplace_back(x, y);
    return lit;
}

TEST(Graph, LineDrawsBothEndPointsAndNothingBeyond) {
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        std::vector<std::pair<int, int>> pixels;  // row order
    };
    const Case cases[] = {
        {"a point", 7, 9, 7, 9, {{7, 9}}},
        {"rightwards", 3, 5, 6, 5, {{3, 5}, {4, 5}, {5, 5}, {6, 5}}},
        {"leftwards", 6, 5, 3, 5, {{3, 5}, {4, 5}, {5, 5}, {6, 5}}},
        {"downwards", 2, 1, 2, 3, {{2, 1}, {2, 2}, {2, 3}}},
        {"upwards", 2, 3, 2, 1, {{2, 1}, {2, 2}, {2, 3}}},
        {"diagonal", 1, 1, 3, 3, {{1, 1}, {2, 2}, {3, 3}}},
        {"antidiagonal", 3, 1, 1, 3, {{3, 1}, {2, 2}, {1, 3}}},
        {"one step", 10, 10, 10, 11, {{10, 10}, {10, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixture f;
        f.OpenVga();
        f.graph.SetColor(6);
        f.graph.Line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(LitPixels(f), c.pixels);
        // LitPixels tells only lit from black, so the colour is checked separately at both ends.
        EXPECT_EQ(f.Pixel(c.x1, c.y1), 6);
        EXPECT_EQ(f.Pixel(c.x2, c.y2), 6);
    }
}

TEST(Graph, ASteepOrShallowLineHasOnePixelOnEachStepOfItsLongerAxis) {
    GameFixture f;
    f.OpenVga();
    f.graph.Line(10, 20, 40, 31);  // 31 columns, 12 rows
    std::vector<std::pair<int, int>> lit = LitPixels(f);
    ASSERT_EQ(lit.size(), 31u);
    std::vector<int> perColumn(31, 0);
    // The bounds on x are ASSERTs because x - 10 indexes perColumn, whose 31 entries cover columns
    // 10 to 40. Which row a middle column uses is left open; only the two ends are fixed.
    for (auto [x, y] : lit) {
        ASSERT_GE(x, 10);
        ASSERT_LE(x, 40);
        EXPECT_GE(y, 20);
        EXPECT_LE(y, 31);
        ++perColumn[x - 10];
    }
    for (int count : perColumn) EXPECT_EQ(count, 1);
    EXPECT_EQ(f.Pixel(10, 20), 15);
    EXPECT_EQ(f.Pixel(40, 31), 15);
}

TEST(Graph, LineLeavesOutWhatIsOffTheScreen) {
    GameFixture f;
    f.OpenVga();
    f.graph.Line(-10, 5, 3, 5);      // enters at the left edge
    f.graph.Line(636, 7, 700, 7);    // leaves at the right edge
    f.graph.Line(100, -50, 100, 1);  // comes down from above
    f.graph.Line(200, 478, 200, 900);
    f.graph.Line(-30, -30, -1, -1);  // wholly off the screen
    f.graph.Line(640, 480, 700, 500);
    // Built by rising row, not in drawing order, to match LitPixels: the line from above comes
    // first with rows 0 and 1, then rows 5 and 7, then 478 and 479. The last two lines drawn add
    // nothing.
    std::vector<std::pair<int, int>> expected;
    for (int y = 0; y <= 1; ++y) expected.emplace_back(100, y);
    for (int x = 0; x <= 3; ++x) expected.emplace_back(x, 5);
    for (int x = 636; x <= 639; ++x) expected.emplace_back(x, 7);
    for (int y = 478; y <= 479; ++y) expected.emplace_back(200, y);
    EXPECT_EQ(LitPixels(f), expected);
}

TEST(Graph, SetColorChangesTheColorOfWhatIsDrawnNext) {
    GameFixture f;
    f.OpenVga();
    f.graph.SetColor(2);
    f.graph.Line(0, 0, 0, 0);
    f.graph.SetColor(3);
    f.graph.Line(1, 0, 1, 0);
    // Colour 2 at (0, 0) must become 3: a new line replaces what lies beneath and does not combine
    // with it.
    f.graph.Line(0, 0, 1, 0);  // over both
    EXPECT_EQ(f.graph.GetColor(), 3);
    EXPECT_EQ(f.Pixel(0, 0), 3);
    EXPECT_EQ(f.Pixel(1, 0), 3);
    EXPECT_EQ(f.graph.GetPixel(1, 0), 3);
}

TEST(Graph, EveryDrawingCallOutsideGraphicsReportsTheBgiErrorAndEndsWithStatus1) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything and
        // receive the Graph of the current case.
        void (*call)(Graph&);
    };
    const Case cases[] = {
        {"Line", [](Graph& g) { g.Line(0, 0, 1, 1); }},
        {"GetPixel", [](Graph& g) { g.GetPixel(0, 0); }},
        {"SetColor", [](Graph& g) { g.SetColor(2); }},
        {"SetTextStyle", [](Graph& g) { g.SetTextStyle(Graph::kSmallFont, 0, 4); }},
        {"OutTextXY", [](Graph& g) { g.OutTextXY(0, 0, "1 RIP"); }},
    };
    for (const Case& c : cases) {
        for (bool closedAfterUse : {false, true}) {
            SCOPED_TRACE(std::string(c.what) +
                         (closedAfterUse ? " after CloseGraph" : " before InitGraph"));
            GameFixture f;
            if (closedAfterUse) {
                f.OpenVga();
                f.graph.CloseGraph();
            }
            EXPECT_EQ(EndStatus([&] { c.call(f.graph); }), 1);
            EXPECT_EQ(f.Row(0), kNotInitialized);
            // An empty second row shows that the message is written once and nothing follows it.
            EXPECT_EQ(f.Row(1), "");
        }
    }
}

TEST(Graph, GetColorAndCloseGraphOutsideGraphicsDoNothing) {
    GameFixture f;
    f.dos.WriteLn("text before");
    // A copy by value; a reference would compare the screen with itself.
    const TextScreen before = f.machine.video.text;
    // Reading the colour is harmless without a screen, whereas SetColor ends the program there.
    EXPECT_EQ(EndStatus([&] { f.graph.GetColor(); }), -1);
    EXPECT_EQ(EndStatus([&] { f.graph.CloseGraph(); }), -1);
    EXPECT_TRUE(f.machine.video.text == before);
    EXPECT_FALSE(f.machine.video.graphicsShown);
}

TEST(Graph, CloseGraphGoesBackToABlankTextScreen) {
    GameFixture f;
    f.dos.WriteLn("text before");
    f.OpenVga();
    f.graph.CloseGraph();
    EXPECT_FALSE(f.machine.video.graphicsShown);
    // The line written before graphics is gone: closing clears the text screen and does not
    // restore it.
    EXPECT_EQ(f.Row(0), "");
    // The colour number survives the screen.
    EXPECT_EQ(f.graph.GetColor(), 15);
}

// The pixels the 8x8 font lights for `c` at size 1 with its top-left corner at (x, y).
std::vector<std::pair<int, int>> BitmapGlyph(unsigned char c, int x, int y) {
    // Each character has 8 bytes, one per row from the top, with the high bit leftmost. 'A' is 65,
    // so its rows are bytes 520 to 527; a row byte of 0x18 would light columns 3 and 4.
    std::vector<std::pair<int, int>> lit;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            if (fonts::Bios8x8()[c * 8 + row] & (0x80 >> column))
                lit.emplace_back(x + column, y + row);
    return lit;
}

TEST(Graph, TextInTheDefaultFontIsThe8x8Font) {
    GameFixture f;
    f.OpenVga();
    f.graph.SetColor(4);
    f.graph.OutTextXY(20, 30, "A");
    std::vector<std::pair<int, int>> expected = BitmapGlyph('A', 20, 30);
    // With an empty glyph the comparison would pass on a blank screen, and expected[0] would not
    // exist.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(LitPixels(f), expected);
    EXPECT_EQ(f.Pixel(expected[0].first, expected[0].second), 4);
}

TEST(Graph, AnUnknownFontKeepsThe8x8FontAtSize1) {
    GameFixture f;
    f.OpenVga();
    // Choosing the small font first means that font 7 must actively bring back the 8x8 font, and
    // size 1 in spite of the 4 asked for.
    f.graph.SetTextStyle(Graph::kSmallFont, 0, 4);
    f.graph.SetTextStyle(7, 0, 4);
    f.graph.OutTextXY(20, 30, "A");
    EXPECT_EQ(LitPixels(f), BitmapGlyph('A', 20, 30));
}

TEST(Graph, TheDefaultFontAtSize2DoublesEachPixel) {
    GameFixture f;
    f.OpenVga();
    f.graph.SetTextStyle(Graph::kDefaultFont, 0, 2);
    f.graph.OutTextXY(0, 0, "A");
    std::vector<std::pair<int, int>> expected;
    // Each glyph pixel becomes a 2x2 block: (3, 1) gives columns 6 and 7 in rows 2 and 3. Doubling
    // the coordinates works because the text starts at (0, 0).
    for (auto [x, y] : BitmapGlyph('A', 0, 0))
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) expected.emplace_back(2 * x + dx, 2 * y + dy);
    // The blocks come out two rows at a time, so they are sorted by y, then x, as LitPixels lists
    // them.
    std::sort(expected.begin(), expected.end(), [](auto a, auto b) {
        return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    EXPECT_EQ(LitPixels(f), expected);
}

TEST(Graph, TheSmallFontDrawsStrokesFromTheTopLeftCorner) {
    GameFixture f;
    f.OpenVga();
    f.graph.SetColor(2);
    f.graph.SetTextStyle(Graph::kSmallFont, 0, 4);
    f.graph.OutTextXY(100, 200, "RIP");
    std::vector<std::pair<int, int>> lit = LitPixels(f);
    ASSERT_FALSE(lit.empty());
    // Starting values lie outside the 640x480 screen, so the first lit pixel replaces all four.
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (auto [x, y] : lit) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
        EXPECT_EQ(f.Pixel(x, y), 2);
    }
    EXPECT_EQ(minY, 200);  // capitals start on the top row
    EXPECT_EQ(maxY, 200 + fonts::kStrokedCapHeightAtSize4);
    // The first stroke may stand up to three pixels in from the text's left edge, but not before
    // it.
    EXPECT_GE(minX, 100);
    EXPECT_LE(minX, 103);
    EXPECT_LT(maxX, 100 + fonts::StrokedTextWidth("RIP", 4));
}

TEST(Graph, EveryChangeOfTheScreenTellsTheVideosWatcher) {
    // A display that draws only when told (the web page) would otherwise keep an old picture.
    GameFixture f;
    uint64_t told = 0;
    // The watcher stores the counter as it stands at the moment of the call, which is what the
    // last check relies on.
    f.machine.video.Watch([&] { told = f.machine.video.changes; });
    struct Case {
        const char* what;
        void (*call)(GameFixture&);
    };
    // The rows share one fixture and their order matters: the drawing calls need the screen
    // InitGraph opens, and CloseGraph must follow them.
    const Case cases[] = {
        {"ClrScr", [](GameFixture& g) { g.dos.ClrScr(); }},
        {"Write", [](GameFixture& g) { g.dos.Write("a"); }},
        {"WriteLn", [](GameFixture& g) { g.dos.WriteLn("b"); }},
        {"InitGraph", [](GameFixture& g) { g.OpenVga(); }},
        {"Line", [](GameFixture& g) { g.graph.Line(0, 0, 9, 9); }},
        {"OutTextXY", [](GameFixture& g) { g.graph.OutTextXY(20, 30, "1 RIP"); }},
        {"CloseGraph", [](GameFixture& g) { g.graph.CloseGraph(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = f.machine.video.changes;
        c.call(f);
        EXPECT_GT(f.machine.video.changes, before);
        // The last notice must come after the last count. If a call raised the counter from 5 to 7
        // but told the watcher only at 6, the final change would go unseen.
        EXPECT_EQ(told, f.machine.video.changes);
    }
}

}  // namespace
