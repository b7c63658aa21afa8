// EliminatePlayer: the player stops riding, its label "v RIP" appears below the arena in the
// player's colour at its own place, and the riders are counted again.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/game_fixture.h"

namespace {

struct LabelCase {
    const char* modeName;
    int x[5];  // top-left corner of the label of player 1..4
    int y;
    int nextLabelSpacing;
};

const LabelCase kLabels[] = {
    {"ega", {0, 139, 278, 417, 556}, 336, 139},
    {"vga", {0, 139, 278, 417, 556}, 463, 139},
    {"800", {0, 174, 348, 522, 696}, 580, 174},
};

struct Box {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
};

// Where the pixels of `color` are.
Box BoxOf(GameFixture& f, int color) {
    Box box;
    for (int y = 0; y < f.Picture().height; ++y)
        for (int x = 0; x < f.Picture().width; ++x)
            if (f.Pixel(x, y) == color) {
                box.minX = std::min(box.minX, x), box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y), box.maxY = std::max(box.maxY, y);
                ++box.count;
            }
    return box;
}

// A round of four players set up in `modeName`, all riding.
void SetUpFourRiders(GameFixture& f, const char* modeName) {
    f.game.settings.modeName = modeName;
    f.game.playerCount = 4;
    for (int p = 1; p <= 4; ++p) f.game.alive[p] = 1;
    f.game.aliveCount = 4;
    SetupRound(f.game);
}

class Elimination : public ::testing::TestWithParam<LabelCase> {};

TEST_P(Elimination, DrawsTheLabelInThePlayersColorAtItsPlace) {
    const LabelCase& c = GetParam();
    for (int v = 1; v <= 4; ++v) {
        SCOPED_TRACE("player " + std::to_string(v));
        GameFixture f;
        SetUpFourRiders(f, c.modeName);
        const std::vector<uint8_t> arena = f.Picture().pixels;
        EliminatePlayer(f.game, static_cast<int16_t>(v));

        const Box box = BoxOf(f, v + 1);
        ASSERT_GT(box.count, 40) << "no label in colour " << v + 1;
        // The capitals start on the top row; the digit may start a column or so right of x.
        EXPECT_EQ(box.minY, c.y);
        EXPECT_GE(box.minX, c.x[v]);
        EXPECT_LE(box.minX, c.x[v] + 3);
        EXPECT_LE(box.maxX, c.x[v] + 40);
        EXPECT_LE(box.maxY, c.y + 12);
        EXPECT_LT(box.maxY, f.Picture().height);
        // Clear of the next label's place.
        EXPECT_LT(box.maxX, c.x[v] + c.nextLabelSpacing);

        // Nothing else changed: every other pixel is as the arena had it.
        for (size_t i = 0; i < arena.size(); ++i)
            if (f.Picture().pixels[i] != v + 1 && f.Picture().pixels[i] != arena[i]) {
                ADD_FAILURE() << "pixel " << i % f.Picture().width << "," << i / f.Picture().width
                              << " changed to " << int(f.Picture().pixels[i]);
                break;
            }
        // In 800x600 the label's top row is a row above the bottom border, so its strokes
        // cross the border's row; they colour it but leave no gap in it.
        const int bottom = f.game.screenHeight - 19;
        for (int x = 4; x <= f.game.screenWidth - 4; ++x)
            if (f.Pixel(x, bottom) == 0) ADD_FAILURE() << "gap in the border at x " << x;
    }
}

TEST_P(Elimination, TheLabelIsTheTextVRipInTheSmallFontAtSize4) {
    const LabelCase& c = GetParam();
    for (int v = 1; v <= 4; ++v) {
        SCOPED_TRACE("player " + std::to_string(v));
        GameFixture f;
        SetUpFourRiders(f, c.modeName);
        EliminatePlayer(f.game, static_cast<int16_t>(v));

        GameFixture reference;
        SetUpFourRiders(reference, c.modeName);
        reference.graph.SetColor(v + 1);
        reference.graph.SetTextStyle(Graph::kSmallFont, 0, 4);
        reference.graph.OutTextXY(c.x[v], c.y, std::to_string(v) + " RIP");
        EXPECT_TRUE(f.Picture().pixels == reference.Picture().pixels);
    }
}

TEST_P(Elimination, AllFourLabelsStandSideBySideWithoutTouching) {
    const LabelCase& c = GetParam();
    GameFixture f;
    SetUpFourRiders(f, c.modeName);
    for (int v = 4; v >= 1; --v) EliminatePlayer(f.game, static_cast<int16_t>(v));
    for (int v = 1; v <= 4; ++v) {
        SCOPED_TRACE("player " + std::to_string(v));
        const Box box = BoxOf(f, v + 1);
        EXPECT_GE(box.minX, c.x[v]);
        EXPECT_LE(box.maxX, c.x[v] + 40);
        EXPECT_EQ(box.minY, c.y);
    }
}

INSTANTIATE_TEST_SUITE_P(AllModes, Elimination, ::testing::ValuesIn(kLabels), [](const auto& info) {
    return "mode_" + std::string(info.param.modeName);
});

TEST(EliminationState, ThePlayerStopsRidingAndTheRidersAreCountedAgain) {
    GameFixture f;
    SetUpFourRiders(f, "vga");
    f.game.hit[3] = 9;
    f.game.hit[1] = 4;
    f.game.aliveCount = 99;  // counted again, not decremented
    EliminatePlayer(f.game, 3);
    EXPECT_EQ(f.game.alive[3], 0);
    EXPECT_EQ(f.game.hit[3], 0);
    EXPECT_EQ(f.game.hit[1], 4);
    EXPECT_EQ(f.game.aliveCount, 3);
    EXPECT_EQ(f.game.alive[1], 1);
    EXPECT_EQ(f.game.alive[2], 1);
    EXPECT_EQ(f.game.alive[4], 1);
}

TEST(EliminationState, OnlyThePlayersInTheGameAreCounted) {
    GameFixture f;
    f.game.settings.modeName = "ega";
    f.game.playerCount = 3;
    SetupRound(f.game);
    f.game.alive = {1, 1, 1, 1, 1};  // slots 0 and 4 are not players of this game
    EliminatePlayer(f.game, 1);
    EXPECT_EQ(f.game.aliveCount, 2);
    EliminatePlayer(f.game, 1);  // once more: the count stays right
    EXPECT_EQ(f.game.aliveCount, 2);
    EliminatePlayer(f.game, 2);
    EXPECT_EQ(f.game.aliveCount, 1);
}

TEST(EliminationState, TheDrawingColorIsRestoredAfterTheLabel) {
    for (int before : {15, 7, 0}) {
        SCOPED_TRACE("colour " + std::to_string(before));
        GameFixture f;
        SetUpFourRiders(f, "vga");
        f.graph.SetColor(before);
        EliminatePlayer(f.game, 2);
        EXPECT_EQ(f.graph.GetColor(), before);
        f.graph.Line(300, 200, 300, 200);
        EXPECT_EQ(f.Pixel(300, 200), before);
    }
}

TEST(EliminationState, TheColorIsRestoredIn800ModeToo) {
    GameFixture f;
    SetUpFourRiders(f, "800");
    EliminatePlayer(f.game, 4);
    EXPECT_EQ(f.graph.GetColor(), 255);
}

}  // namespace
