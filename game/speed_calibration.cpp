#include "game/game.h"

namespace {

constexpr uint16_t kLatestStartSecond = 55;
constexpr uint16_t kMeasuredSeconds = 3;
const Real6 kOne = Real6(1);
const Real6 kThree = Real6(3);

void ReadSecond(Game& game, uint16_t& second) {
    TimeOfDay now = game.dos.GetTime();
    game.hour = now.hour;
    game.minute = now.minute;
    second = now.second;
    game.hundredths = now.hundredths;
}

}  // namespace

void CalibrateSpeed(Game& game) {
    game.dos.WriteLn("Testando velocidade do computador...");
    do ReadSecond(game, game.startSecond);
    while (game.startSecond > kLatestStartSecond);

    game.testPasses = Real6();
    do {
        ReadSecond(game, game.nowSecond);
        game.testPasses = game.testPasses + kOne;
    } while (game.startSecond + kMeasuredSeconds != game.nowSecond);

    game.speedCount = Trunc(game, game.testPasses / kThree);
}
