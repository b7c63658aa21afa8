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
        // No overflow, however long a clock keeps it counting: from 2^41 on, adding one leaves
        // the counter as it is.
        game.testPasses = game.testPasses + kOne;
    } while (game.startSecond + kMeasuredSeconds != game.nowSecond);

    // A constant divisor. A count of 3 * 2^31 or more (a clock that stalled for many minutes)
    // makes a quotient beyond 32 bits, and Trunc ends the program with error 207.
    game.speedCount = Trunc(game, game.testPasses / kThree);
}
