#include "game/game.h"

void PlayRound(Game& game) {
    game.step = 1;
    do RunFrame(game);
    while (game.aliveCount > 1);
}

namespace {

// The pace of play: passes that read `step` and store it back, as memory accesses that the
// optimiser must keep. The machine is told how many passes ran.
void BusyDelay(Game& game) {
    int32_t count = static_cast<int32_t>(2 * static_cast<int64_t>(game.speedCount));
    volatile int16_t& step = game.step;
    int32_t pass = 1;
    for (; pass <= count; ++pass) step = step;
    game.dos.GetMachine().BusyPassesDone(pass - 1);
}

}  // namespace

void RunFrame(Game& game) {
    const int n = game.playerCount;
    BusyDelay(game);
    PollSteering(game);
    for (int p = 1; p <= n; ++p) {
        game.prevX[p] = game.x[p];
        game.prevY[p] = game.y[p];
    }
    PollSteering(game);
    for (int p = 1; p <= n; ++p) game.hit[p] = 0;

    for (int p = 1; p <= n; ++p) {
        if (game.alive[p] != 1) continue;
        int x = game.x[p], y = game.y[p], s = game.step;
        // clang-format off
        switch (game.dir[p]) {
            case Up: game.hit[p] = static_cast<int16_t>(game.graph.GetPixel(x, y - s)); break;
            case Right: game.hit[p] = static_cast<int16_t>(game.graph.GetPixel(x + s, y)); break;
            case Down: game.hit[p] = static_cast<int16_t>(game.graph.GetPixel(x, y + s)); break;
            case Left: game.hit[p] = static_cast<int16_t>(game.graph.GetPixel(x - s, y)); break;
        }
        // clang-format on
    }
    for (int p = 1; p <= n; ++p) {
        if (game.alive[p] != 1) continue;
        // clang-format off
        switch (game.dir[p]) {
            case Up: game.y[p] = static_cast<int16_t>(game.y[p] - game.step); break;
            case Right: game.x[p] = static_cast<int16_t>(game.x[p] + game.step); break;
            case Down: game.y[p] = static_cast<int16_t>(game.y[p] + game.step); break;
            case Left: game.x[p] = static_cast<int16_t>(game.x[p] - game.step); break;
        }
        // clang-format on
    }
    for (int p = 1; p <= n; ++p) {
        if (game.alive[p] != 1) continue;
        game.graph.SetColor(p + 1);
        game.graph.Line(game.x[p], game.y[p], game.prevX[p], game.prevY[p]);
    }
    PollSteering(game);

    // Only the highest-numbered player who hit something is out; a lower-numbered one who hit
    // something in the same frame rides on. The original's rule, kept on purpose.
    game.victim = 0;
    for (int p = 1; p <= n; ++p)
        if (game.hit[p] != 0) game.victim = static_cast<int16_t>(p);
    if (game.victim != 0) EliminatePlayer(game, game.victim);
    if (game.aliveCount == 1) ShowResults(game);
}
