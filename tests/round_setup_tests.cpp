// SetupRound: the graphics mode the settings name, the arena's border and the players' start
// positions, checked on the variables and the pixels it leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/game_fixture.h"

namespace {

// Runs SetupRound for the three graphics modes and compares the driver, screen size, border and
// start positions with a table of expected values. The parameterised tests take one table row at a
// time and build their own GameFixture, so no screen or driver registration carries over between
// them. The plain tests at the end cover mode names outside the table and a second SetupRound on
// the same fixture, which needs CloseGraph in between.
struct Start {
    int16_t x, y;
};

// Player 3 has two starts because its column depends on the player count: on the 640 wide screens
// it is 336 among three players and 425 among four.
struct ModeCase {
    const char* modeName;
    int16_t mode;
    int16_t width, height;
    int color;  // the default drawing colour, the border's
    // Player 1, player 2, player 3 of three, player 3 of four, player 4.
    Start p1, p2, p3Of3, p3Of4, p4;
    // The border's inner edges as they stand in the pixels.
    int left, top, right, bottom;
};

// clang-format off
const ModeCase kModes[] = {
    {"ega", 1, 640, 350, 15, {80, 324}, {512, 325}, {336, 326}, {425, 326}, {275, 327}, 4, 4, 636, 331},
    {"vga", 2, 640, 480, 15, {80, 444}, {512, 445}, {336, 446}, {425, 446}, {275, 447}, 4, 4, 636, 461},
    {"800", 3, 800, 600, 255, {100, 555}, {640, 556}, {419, 557}, {532, 557}, {344, 558}, 4, 4, 796, 581},
};
// clang-format on

// The driver a mode name is played on, for a game whose graph has registered nothing else.
int16_t ExpectedDriver(GameFixture& f, const ModeCase& m) {
    // 3 and 9 are the BGI's own numbers for its EGA and VGA drivers.
    if (std::string(m.modeName) == "ega") return 3;
    if (std::string(m.modeName) == "vga") return 9;
    // A user driver has no fixed number. This is asked after SetupRound has registered the driver,
    // and relies on the same name giving the same number again.
    return f.graph.InstallUserDriver("bgi256");
}

class RoundSetup : public ::testing::TestWithParam<ModeCase> {};

TEST_P(RoundSetup, OpensTheModeTheSettingsName) {
    const ModeCase& m = GetParam();
    GameFixture f;
    f.game.settings.modeName = m.modeName;
    f.game.playerCount = 2;
    SetupRound(f.game);

    EXPECT_EQ(f.game.graphDriver, ExpectedDriver(f, m));
    EXPECT_EQ(f.game.graphMode, m.mode);
    EXPECT_EQ(f.game.screenWidth, m.width);
    EXPECT_EQ(f.game.screenHeight, m.height);
    EXPECT_TRUE(f.machine.video.graphicsShown);
    EXPECT_EQ(f.Picture().width, m.width);
    EXPECT_EQ(f.Picture().height, m.height);
    EXPECT_EQ(f.graph.GetColor(), m.color);
}

TEST_P(RoundSetup, DrawsTheBorderAndNothingElse) {
    const ModeCase& m = GetParam();
    GameFixture f;
    f.game.settings.modeName = m.modeName;
    f.game.playerCount = 4;
    SetupRound(f.game);

    int lit = 0;
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            const bool onBorder = ((x == m.left || x == m.right) && y >= m.top && y <= m.bottom) ||
                                  ((y == m.top || y == m.bottom) && x >= m.left && x <= m.right);
            const int pixel = f.Pixel(x, y);
            if (pixel != 0) ++lit;
            // ADD_FAILURE lets the scan go on, so one run lists all the wrong pixels.
            if (onBorder && pixel != m.color)
                ADD_FAILURE() << "border pixel (" << x << "," << y << ") is " << pixel;
            if (!onBorder && pixel != 0)
                ADD_FAILURE() << "pixel (" << x << "," << y << ") off the border is " << pixel;
        }
    }
    // The horizontal edges count the corners, so the vertical ones leave them out. For vga that is
    // 2 * 633 + 2 * 456 = 2178 pixels.
    EXPECT_EQ(lit, 2 * (m.right - m.left + 1) + 2 * (m.bottom - m.top - 1));
    // The border stands 18 rows above the bottom of the screen and 4 pixels in from the rest.
    EXPECT_EQ(m.bottom, m.height - 19);
    EXPECT_EQ(m.right, m.width - 4);
}

TEST_P(RoundSetup, PutsEveryPlayerAtItsStartRidingUp) {
    const ModeCase& m = GetParam();
    for (int players = 2; players <= 4; ++players) {
        SCOPED_TRACE(std::to_string(players) + " players");
        GameFixture f;
        f.game.settings.modeName = m.modeName;
        f.game.playerCount = static_cast<int16_t>(players);
        // What a previous round left behind.
        for (int p = 1; p <= 4; ++p) {
            // No start position is negative, so -7 tells a slot that SetupRound wrote from one it
            // left alone. Left does the same for the direction, as players start with Up.
            f.game.x[p] = f.game.y[p] = f.game.prevX[p] = f.game.prevY[p] = -7;
            f.game.dir[p] = Left;
        }
        SetupRound(f.game);

        // Entry 0 is a filler, since players count from 1. With two players the entries for 3 and
        // 4 are filled in but not read.
        Start expected[5] = {{}, m.p1, m.p2, players == 3 ? m.p3Of3 : m.p3Of4, m.p4};
        for (int p = 1; p <= players; ++p) {
            SCOPED_TRACE("player " + std::to_string(p));
            EXPECT_EQ(f.game.x[p], expected[p].x);
            EXPECT_EQ(f.game.y[p], expected[p].y);
            EXPECT_EQ(f.game.prevX[p], expected[p].x);
            EXPECT_EQ(f.game.prevY[p], expected[p].y);
            EXPECT_EQ(f.game.dir[p], Up);
            // Inside the arena, on black.
            EXPECT_GT(f.game.x[p], m.left);
            EXPECT_LT(f.game.x[p], m.right);
            EXPECT_GT(f.game.y[p], m.top);
            EXPECT_LT(f.game.y[p], m.bottom);
            EXPECT_EQ(f.Pixel(f.game.x[p], f.game.y[p]), 0);
        }
        // The slots of players who do not play keep what they held.
        for (int p = players + 1; p <= 4; ++p) {
            SCOPED_TRACE("slot " + std::to_string(p));
            EXPECT_EQ(f.game.x[p], -7);
            EXPECT_EQ(f.game.y[p], -7);
            EXPECT_EQ(f.game.prevX[p], -7);
            EXPECT_EQ(f.game.dir[p], Left);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllModes, RoundSetup, ::testing::ValuesIn(kModes), [](const auto& info) {
    // Names the runs by mode, as in mode_800, instead of by table index. GoogleTest accepts only
    // letters, digits and underscores here, and the names must be unique.
    return "mode_" + std::string(info.param.modeName);
});

TEST(RoundSetupModeName, OnlyTheExactBytesNameAModeAndAnyOtherTextPlaysAsVga) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded zero byte: "800\0"s has four characters and must not match
    // "800", which a comparison stopping at the zero would allow. "80" and "8000" catch a match on
    // a prefix alone.
    for (const std::string& name : {"EGA"s, "Vga"s, "ega "s, " vga"s, "VGA"s, "800 "s, "8000"s,
                                    "80"s, "640"s, ""s, "800\0"s, "ega\0"s}) {
        SCOPED_TRACE("mode name '" + name + "'");
        GameFixture f;
        f.game.settings.modeName = name;
        f.game.playerCount = 2;
        SetupRound(f.game);
        EXPECT_EQ(f.game.graphDriver, 9);
        EXPECT_EQ(f.game.graphMode, 2);
        EXPECT_EQ(f.game.screenWidth, 640);
        EXPECT_EQ(f.game.screenHeight, 480);
        EXPECT_EQ(f.Picture().width, 640);
        EXPECT_EQ(f.Picture().height, 480);
        // The border's bottom right corner in vga, and below it player 1's vga start row; both
        // differ in the other two modes.
        EXPECT_EQ(f.Pixel(636, 461), 15);
        EXPECT_EQ(f.game.y[1], 444);
    }
}

TEST(RoundSetupModeName, The800ModeGetsTheSameDriverNumberEveryRound) {
    GameFixture f;
    f.game.settings.modeName = "800";
    f.game.playerCount = 2;
    SetupRound(f.game);
    const int16_t first = f.game.graphDriver;
    EXPECT_GE(first, Graph::kFirstUserDriver);
    f.graph.CloseGraph();
    SetupRound(f.game);
    EXPECT_EQ(f.game.graphDriver, first);
    EXPECT_EQ(f.Picture().width, 800);
    // Registering the name once more still gives the first number, so closing the graphics and
    // setting up again did not use up another one.
    EXPECT_EQ(f.graph.InstallUserDriver("bgi256"), first);
}

TEST(RoundSetupModeName, EachRoundStartsOnAClearedArena) {
    GameFixture f;
    f.game.settings.modeName = "vga";
    f.game.playerCount = 2;
    SetupRound(f.game);
    f.graph.SetColor(2);
    // Runs up from player 1's start in another colour, so both the old pixels and the changed
    // drawing colour must be gone after the second setup.
    f.graph.Line(80, 444, 80, 100);  // the trail of an earlier round
    f.graph.CloseGraph();
    SetupRound(f.game);
    // (80, 300) lay on that trail, while (4, 300) is on the left border, which shows that the
    // arena was drawn again and not just wiped.
    EXPECT_EQ(f.Pixel(80, 300), 0);
    EXPECT_EQ(f.Pixel(4, 300), 15);
    EXPECT_EQ(f.graph.GetColor(), 15);
}

}  // namespace
