#include <string>

#include "game/game.h"

namespace {

// Labels stand 174 pixels apart on an 800-pixel-wide screen, in proportion on others.
constexpr int32_t kLabelSpacing = 174;
const Real6 kReferenceWidth = Real6(800);
const Real6 kLabelRow = Real6::FromDecimal("0.975");

}  // namespace

void EliminatePlayer(Game& game, int16_t player) {
    game.alive[player] = 0;
    game.hit[player] = 0;
    std::string label = std::to_string(player) + " RIP";

    int saved = game.graph.GetColor();
    game.graph.SetColor(player + 1);
    game.graph.SetTextStyle(Graph::kSmallFont, 0, 4);
    // The division comes first: (174 * player / 800) * width. A constant divisor and values
    // below 800: no division by zero, no overflow.
    int x = Trunc(game, Real6(kLabelSpacing * player) / kReferenceWidth * Real6(game.screenWidth));
    // 14, 17 and 20 rows above the bottom of the screen: below the border in 640x350 and
    // 640x480, but across its bottom side (y 581) in 800x600. The original's place, kept.
    int y = Trunc(game, Real6(game.screenHeight) * kLabelRow) - 5;
    game.graph.OutTextXY(x, y, label);
    game.graph.SetColor(saved);

    game.aliveCount = 0;
    for (int p = 1; p <= game.playerCount; ++p)
        if (game.alive[p] == 1) ++game.aliveCount;
}
