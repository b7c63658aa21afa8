#include "game/game.h"

namespace {

constexpr int16_t Opposite(int16_t direction) {
    return static_cast<int16_t>((direction + 1) % 4 + 1);
}

}  // namespace

void PollSteering(Game& game) {
    if (!game.dos.KeyPressed()) return;
    game.lastKey = game.dos.ReadKey();
    // All 16 tests run, each against the direction the earlier ones left.
    for (int p = 1; p <= 4; ++p)
        for (int16_t direction = Up; direction <= Left; ++direction)
            if (game.lastKey == game.settings.keys[p][direction] &&
                game.dir[p] != Opposite(direction))
                game.dir[p] = direction;
}
