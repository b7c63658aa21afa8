#include "game/game.h"

namespace {

const Real6 kEighth = Real6(8);
const Real6 kSlot2 = Real6::FromDecimal("0.8");
const Real6 kSlot3Of3 = Real6::FromDecimal("0.525");
const Real6 kSlot3Of4 = Real6::FromDecimal("0.665");
const Real6 kSlot4 = Real6::FromDecimal("0.43");
const Real6 kStartRow = Real6::FromDecimal("0.9233333333333");

void SelectMode(Game& game, int16_t driver, int16_t mode, int16_t width, int16_t height) {
    game.graphDriver = driver;
    game.graphMode = mode;
    game.screenWidth = width;
    game.screenHeight = height;
}

}  // namespace

void SetupRound(Game& game) {
    const std::string& modeName = game.settings.modeName;
    bool matched = false;
    if (modeName == "800") {
        SelectMode(game, game.graph.InstallUserDriver("bgi256"), Graph::kSvga800, 800, 600);
        matched = true;
    }
    if (modeName == "ega") {
        SelectMode(game, Graph::kEga, Graph::kEgaHi, 640, 350);
        matched = true;
    }
    if (modeName == "vga") {
        SelectMode(game, Graph::kVga, Graph::kVgaHi, 640, 480);
        matched = true;
    }
    // Any other text (an editor that never chose a mode saves an empty one) plays as "vga":
    // left alone it would open a 0 x 0 arena, which is no game.
    if (!matched) SelectMode(game, Graph::kVga, Graph::kVgaHi, 640, 480);

    game.graph.InitGraph(game.graphDriver, game.graphMode, ".");

    const int w = game.screenWidth, h = game.screenHeight;
    game.graph.Line(4, 4, 4, h - 19);
    game.graph.Line(4, h - 19, w - 4, h - 19);
    game.graph.Line(w - 4, h - 19, w - 4, 4);
    game.graph.Line(w - 4, 4, 4, 4);

    // A screen size (at most 800) divided by 8 or times a constant below 1: no overflow and
    // no division by zero.
    const Real6 width(game.screenWidth), height(game.screenHeight);
    for (int p = 1; p <= game.playerCount; ++p) {
        // Every pass sets all the start columns again, not only player p's, as the original
        // does; each pass gives the same values, so it is kept as it is.
        game.x[1] = static_cast<int16_t>(Trunc(game, width / kEighth));
        game.x[2] = static_cast<int16_t>(Trunc(game, width * kSlot2));
        if (game.playerCount == 3) game.x[3] = static_cast<int16_t>(Trunc(game, width * kSlot3Of3));
        if (game.playerCount == 4) {
            game.x[3] = static_cast<int16_t>(Trunc(game, width * kSlot3Of4));
            game.x[4] = static_cast<int16_t>(Trunc(game, width * kSlot4));
        }
        game.y[p] = static_cast<int16_t>(Trunc(game, height * kStartRow) + p);
        game.prevX[p] = game.x[p];
        game.prevY[p] = game.y[p];
        game.dir[p] = Up;
    }
}
