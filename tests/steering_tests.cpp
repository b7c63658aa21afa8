// PollSteering: one look at the keyboard; a key taken runs the sixteen tests of players 1..4
// and directions Up, Right, Down, Left in that order, each against the direction the earlier
// ones left, and none turns a rider straight back.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/game_fixture.h"

namespace {

using Dirs = std::array<int16_t, 5>;  // dir of players 1..4; slot 0 unused
using KeyTable = std::array<std::array<uint8_t, 5>, 5>;

// Four players on distinct keys.
constexpr KeyTable kDistinctKeys = {{
    {},
    {0, 'w', 'd', 's', 'a'},
    {0, 'i', 'l', 'k', 'j'},
    {0, '8', '6', '5', '4'},
    {0, 't', 'h', 'g', 'f'},
}};

struct SteeringCase {
    const char* name;
    KeyTable keys;
    Dirs before;
    const char* script;  // the keys as the polls find them
    int polls;
    Dirs after;
    uint8_t lastKey;
};

KeyTable With(KeyTable keys, int player, int direction, uint8_t key) {
    keys[player][direction] = key;
    return keys;
}

// clang-format off
const SteeringCase kCases[] = {
    {"NoKeyChangesNothing", kDistinctKeys, {0, Up, Right, Down, Left}, "wait 1", 1,
     {0, Up, Right, Down, Left}, 'q'},
    {"AKeyOfNoPlayerIsTakenAndTurnsNobody", kDistinctKeys, {0, Up, Right, Down, Left}, "'z'", 1,
     {0, Up, Right, Down, Left}, 'z'},
    {"Player1TurnsRight", kDistinctKeys, {0, Up, Up, Up, Up}, "'d'", 1, {0, Right, Up, Up, Up}, 'd'},
    {"Player2TurnsLeft", kDistinctKeys, {0, Up, Up, Up, Up}, "'j'", 1, {0, Up, Left, Up, Up}, 'j'},
    {"Player3TurnsDown", kDistinctKeys, {0, Left, Left, Left, Left}, "'5'", 1,
     {0, Left, Left, Down, Left}, '5'},
    {"Player4TurnsUp", kDistinctKeys, {0, Left, Left, Left, Left}, "'t'", 1,
     {0, Left, Left, Left, Up}, 't'},
    {"NoTurningStraightBack", kDistinctKeys, {0, Up, Right, Down, Left}, "'s' 'j' '8' 'h'", 4,
     {0, Up, Right, Down, Left}, 'h'},
    {"TheKeyOfTheCurrentDirectionKeepsIt", kDistinctKeys, {0, Up, Right, Down, Left}, "'w' 'l'", 2,
     {0, Up, Right, Down, Left}, 'l'},
    {"OneKeyAPoll", kDistinctKeys, {0, Up, Up, Up, Up}, "'d' 'j'", 1, {0, Right, Up, Up, Up}, 'd'},
    {"AKeyAPollInTurn", kDistinctKeys, {0, Up, Up, Up, Up}, "'d' 'j' wait 1 '6'", 4,
     {0, Right, Left, Right, Up}, '6'},

    // One key on Up and Down of player 1: Up, unless moving Down.
    {"UpAndDownFromLeft", With(kDistinctKeys, 1, Down, 'w'), {0, Left, Up, Up, Up}, "'w'", 1,
     {0, Up, Up, Up, Up}, 'w'},
    {"UpAndDownFromRight", With(kDistinctKeys, 1, Down, 'w'), {0, Right, Up, Up, Up}, "'w'", 1,
     {0, Up, Up, Up, Up}, 'w'},
    {"UpAndDownFromUp", With(kDistinctKeys, 1, Down, 'w'), {0, Up, Up, Up, Up}, "'w'", 1,
     {0, Up, Up, Up, Up}, 'w'},
    {"UpAndDownFromDown", With(kDistinctKeys, 1, Down, 'w'), {0, Down, Up, Up, Up}, "'w'", 1,
     {0, Down, Up, Up, Up}, 'w'},

    // One key on Up and Right: always ends Right, even for a rider moving Left (Up first,
    // then Right is no longer straight back).
    {"UpAndRightFromUp", With(kDistinctKeys, 1, Right, 'w'), {0, Up, Up, Up, Up}, "'w'", 1,
     {0, Right, Up, Up, Up}, 'w'},
    {"UpAndRightFromRight", With(kDistinctKeys, 1, Right, 'w'), {0, Right, Up, Up, Up}, "'w'", 1,
     {0, Right, Up, Up, Up}, 'w'},
    {"UpAndRightFromDown", With(kDistinctKeys, 1, Right, 'w'), {0, Down, Up, Up, Up}, "'w'", 1,
     {0, Right, Up, Up, Up}, 'w'},
    {"UpAndRightFromLeft", With(kDistinctKeys, 1, Right, 'w'), {0, Left, Up, Up, Up}, "'w'", 1,
     {0, Right, Up, Up, Up}, 'w'},

    // One key on Up and Left: always Left.
    {"UpAndLeftFromUp", With(kDistinctKeys, 1, Left, 'w'), {0, Up, Up, Up, Up}, "'w'", 1,
     {0, Left, Up, Up, Up}, 'w'},
    {"UpAndLeftFromRight", With(kDistinctKeys, 1, Left, 'w'), {0, Right, Up, Up, Up}, "'w'", 1,
     {0, Left, Up, Up, Up}, 'w'},
    {"UpAndLeftFromDown", With(kDistinctKeys, 1, Left, 'w'), {0, Down, Up, Up, Up}, "'w'", 1,
     {0, Left, Up, Up, Up}, 'w'},
    {"UpAndLeftFromLeft", With(kDistinctKeys, 1, Left, 'w'), {0, Left, Up, Up, Up}, "'w'", 1,
     {0, Left, Up, Up, Up}, 'w'},

    // One key for two players turns both, each under its own rule: 'x' is Up of player 1
    // and Left of player 2.
    {"TwoPlayersOnOneKeyBothTurn", With(With(kDistinctKeys, 1, Up, 'x'), 2, Left, 'x'),
     {0, Left, Up, Up, Up}, "'x'", 1, {0, Up, Left, Up, Up}, 'x'},
    {"TwoPlayersOnOneKeyEachKeepsItsRule", With(With(kDistinctKeys, 1, Up, 'x'), 2, Left, 'x'),
     {0, Down, Right, Up, Up}, "'x'", 1, {0, Down, Right, Up, Up}, 'x'},
    {"TwoPlayersOnOneKeyOneTurns", With(With(kDistinctKeys, 1, Up, 'x'), 2, Left, 'x'),
     {0, Down, Up, Up, Up}, "'x'", 1, {0, Down, Left, Up, Up}, 'x'},
    {"PlayersBeyondTheGameTurnToo", With(kDistinctKeys, 4, Down, 'd'), {0, Up, Up, Up, Left}, "'d'",
     1, {0, Right, Up, Up, Down}, 'd'},

    // An extended key is two bytes, two polls: 0 matches every unset entry of the table (each
    // in turn, so a player with no keys at all ends Left from any direction), and the scan
    // code 72 of the up arrow is 'H' for the next poll.
    {"ExtendedKeyFirstByteMatchesTheZeros", With(kDistinctKeys, 1, Left, 0), {0, Up, Left, Up, Up},
     "up", 1, {0, Left, Left, Up, Up}, 0},
    {"ExtendedKeySecondByteIsAKeyOfItsOwn", With(With(kDistinctKeys, 1, Left, 0), 2, Up, 'H'),
     {0, Up, Left, Up, Up}, "up", 2, {0, Left, Up, Up, Up}, 72},
    {"NoKeysSetEndsLeftFromUp", KeyTable{}, {0, Up, Up, Up, Up}, "down", 1, {0, Left, Left, Left, Left}, 0},
    {"NoKeysSetEndsLeftFromAnyDirection", KeyTable{}, {0, Up, Right, Down, Left}, "x59", 1,
     {0, Left, Left, Left, Left}, 0},
    {"AltDGivesSpaceToTheNextPoll", With(kDistinctKeys, 2, Right, ' '), {0, Up, Up, Up, Up}, "x32",
     2, {0, Up, Right, Up, Up}, 32},
};
// clang-format on

class Steering : public ::testing::TestWithParam<SteeringCase> {};

TEST_P(Steering, Case) {
    const SteeringCase& c = GetParam();
    GameFixture f(c.script);
    f.game.settings.keys = c.keys;
    f.game.playerCount = 2;  // the tests run for all four players whatever the count
    f.game.dir = c.before;
    f.game.lastKey = 'q';
    for (int poll = 0; poll < c.polls; ++poll) PollSteering(f.game);
    EXPECT_EQ(f.game.dir, c.after);
    EXPECT_EQ(f.game.lastKey, c.lastKey);
}

INSTANTIATE_TEST_SUITE_P(Table, Steering, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SteeringPoll, TakesOneKeyOfThoseWaitingAndLeavesTheRest) {
    GameFixture f("wait 10");
    f.game.settings.keys = kDistinctKeys;
    f.game.dir = {0, Up, Up, Up, Up};
    f.machine.keyboard.Push({'d', 32});
    f.machine.keyboard.Push({'j', 36});
    PollSteering(f.game);
    EXPECT_EQ(f.game.dir, (Dirs{0, Right, Up, Up, Up}));
    EXPECT_EQ(f.machine.IdleChecks(), 0u);
    PollSteering(f.game);
    EXPECT_EQ(f.game.dir, (Dirs{0, Right, Left, Up, Up}));
    PollSteering(f.game);  // none left: one look that finds nothing
    EXPECT_EQ(f.machine.IdleChecks(), 1u);
    EXPECT_EQ(f.game.lastKey, 'j');
}

TEST(SteeringPoll, NeverWaitsForAKey) {
    GameFixture f("wait 1 'd'");
    f.game.settings.keys = kDistinctKeys;
    f.game.dir = {0, Up, Up, Up, Up};
    PollSteering(f.game);
    EXPECT_EQ(f.game.dir[1], Up);
    EXPECT_EQ(f.machine.IdleChecks(), 1u);
}

TEST(SteeringPoll, EveryKeyOfEveryPlayerTurnsThatPlayerUnlessItIsStraightBack) {
    constexpr int16_t kOpposite[5] = {0, Down, Left, Up, Right};
    for (int p = 1; p <= 4; ++p)
        for (int16_t d = Up; d <= Left; ++d)
            for (int16_t from = Up; from <= Left; ++from) {
                SCOPED_TRACE("player " + std::to_string(p) + " key of direction " +
                             std::to_string(d) + " while riding " + std::to_string(from));
                GameFixture f("'" + std::string(1, static_cast<char>(kDistinctKeys[p][d])) + "'");
                f.game.settings.keys = kDistinctKeys;
                Dirs before = {0, from, from, from, from};
                f.game.dir = before;
                PollSteering(f.game);
                Dirs expected = before;
                if (from != kOpposite[d]) expected[p] = d;
                EXPECT_EQ(f.game.dir, expected);
            }
}

}  // namespace
