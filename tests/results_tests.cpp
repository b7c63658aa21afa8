// ShowResults: back to the text screen, the winner and the scores, then a wait for SPACE.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game_fixture.h"

namespace {

// Runs ShowResults on a prepared game and a scripted keyboard, then checks the text rows, the
// game's variables and the keys left unread. The tests build this fixture as a local object,
// because the key script, the player count and the riders still alive must be set before the call.
// PerPlayer arrays are indexed by player number, so slot 0 stays zero. In team mode the same score
// array holds the teams' scores in slots 1 and 2.
struct Results : GameFixture {
    explicit Results(std::string_view keyScript, int players, PerPlayer alive, PerPlayer score,
                     bool teamMode = false)
        : GameFixture(keyScript) {
        // ShowResults normally starts from an open graphics screen; without one here, the check
        // that graphicsShown turned false would prove nothing.
        OpenVga();
        game.playerCount = static_cast<int16_t>(players);
        game.alive = alive;
        game.score = score;
        game.teamMode = teamMode;
    }
    std::vector<std::string> Rows(int count) {
        std::vector<std::string> rows;
        for (int row = 0; row < count; ++row) rows.push_back(Row(row));
        return rows;
    }
};

TEST(Results, ThreePlayersPlayerTwoWins) {
    Results f("space", 3, {0, 0, 1, 0}, {0, 1, 0, 2});
    ShowResults(f.game);
    EXPECT_FALSE(f.machine.video.graphicsShown);
    EXPECT_EQ(f.game.winner, 2);
    EXPECT_EQ(f.game.score, (PerPlayer{0, 1, 1, 2, 0}));
    EXPECT_EQ(f.Rows(9), (std::vector<std::string>{
                             "O vitorioso é o jogador 2!", "", "Jogador 1 - 1", "Jogador 2 - 1",
                             "Jogador 3 - 2", "", "Carregue em SPACE", "", ""}));
    EXPECT_EQ(f.game.lastKey, 32);
}

TEST(Results, TheTextIsInCodePage437) {
    Results f("space", 2, {0, 1, 0}, {});
    ShowResults(f.game);
    // The é is the 13th character of the headline, so column 12. It takes two bytes in UTF-8 but
    // one in code page 437; text written untranslated would push the space out of column 13.
    EXPECT_EQ(f.machine.video.text.At(0, 12).ch, 0x82);  // é
    EXPECT_EQ(f.machine.video.text.At(0, 13).ch, ' ');
}

TEST(Results, TheWinnerIsTheHighestNumberedRider) {
    struct Case {
        int players;
        PerPlayer alive;
        int winner;
    };
    // With riders 1 and 2 both alive, 2 wins. The last case also marks slot 4 alive in a game of
    // three: the search must stop at playerCount, so 3 wins.
    for (const Case& c : {Case{2, {0, 1, 0}, 1}, Case{2, {0, 0, 1}, 2}, Case{4, {0, 0, 0, 0, 1}, 4},
                          Case{4, {0, 1, 1, 0, 0}, 2}, Case{3, {0, 1, 0, 1, 1}, 3}}) {
        SCOPED_TRACE("winner " + std::to_string(c.winner));
        Results f("space", c.players, c.alive, {});
        ShowResults(f.game);
        EXPECT_EQ(f.game.winner, c.winner);
        EXPECT_EQ(f.Row(0), "O vitorioso é o jogador " + std::to_string(c.winner) + "!");
        PerPlayer score{};
        score[c.winner] = 1;
        EXPECT_EQ(f.game.score, score);
        // Row 0 is the headline and row 1 is blank, so player p stands on row 1 + p. With four
        // players the scores fill rows 2 to 5, row 6 is blank and the prompt is on row 7.
        for (int p = 1; p <= c.players; ++p)
            EXPECT_EQ(f.Row(1 + p),
                      "Jogador " + std::to_string(p) + " - " + std::to_string(score[p]));
        EXPECT_EQ(f.Row(c.players + 2), "");
        EXPECT_EQ(f.Row(c.players + 3), "Carregue em SPACE");
    }
}

TEST(Results, InTeamModeTheTeamOfTheWinnerScores) {
    struct Case {
        int winner, team;
    };
    // Players 1 and 2 are team 1, players 3 and 4 team 2. Winner 3 therefore turns the scores 3
    // and 5 into 3 and 6, while winner still holds the player's number.
    for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{4, 2}}) {
        SCOPED_TRACE("winner " + std::to_string(c.winner));
        PerPlayer alive{};
        alive[c.winner] = 1;
        Results f("space", 4, alive, {0, 3, 5, 0, 0}, true);
        ShowResults(f.game);
        EXPECT_EQ(f.game.winner, c.winner);
        EXPECT_EQ(f.game.winningTeam, c.team);
        PerPlayer score{0, 3, 5, 0, 0};
        ++score[c.team];
        EXPECT_EQ(f.game.score, score);
        EXPECT_EQ(f.Rows(7),
                  (std::vector<std::string>{
                      "A equipa vitoriosa é a " + std::to_string(c.team) + "!", "",
                      "Equipa 1 - " + std::to_string(score[1]),
                      "Equipa 2 - " + std::to_string(score[2]), "", "Carregue em SPACE", ""}));
    }
}

TEST(Results, ScoresBeyondOneDigitAndFromEarlierRounds) {
    Results f("space", 2, {0, 1, 0}, {0, 9, 120});
    ShowResults(f.game);
    EXPECT_EQ(f.Row(2), "Jogador 1 - 10");
    EXPECT_EQ(f.Row(3), "Jogador 2 - 120");
}

TEST(Results, OtherKeysAreTakenAndIgnoredUntilSpace) {
    Results f("wait 3 'a' enter esc up x57 wait 2 space 'z'", 2, {0, 1, 0}, {});
    ShowResults(f.game);
    EXPECT_EQ(f.game.lastKey, 32);
    EXPECT_EQ(f.dos.ReadKey(), 'z');  // the key after SPACE is still waiting
}

TEST(Results, TheSecondByteOfAltDIsASpaceToo) {
    // An extended key reaches ReadKey as a 0 and then its scan code. Alt+D's scan code is 32, the
    // same value as SPACE, so the wait ends there and 'z' stays unread.
    Results f("'q' x32 'z'", 2, {0, 1, 0}, {});
    ShowResults(f.game);
    EXPECT_EQ(f.game.lastKey, 32);
    EXPECT_EQ(f.dos.ReadKey(), 'z');
}

TEST(Results, WithoutSpaceTheWaitGoesOn) {
    Results f("'a' wait 50 enter", 2, {0, 1, 0}, {});
    // The machine ends the program when its script is spent.
    EXPECT_EQ(EndStatus([&] { ShowResults(f.game); }), HeadlessMachine::kScriptSpentStatus);
    EXPECT_TRUE(f.machine.ScriptSpent());
    // The prompt is already on the screen when the script runs out, so it is written before the
    // wait begins.
    EXPECT_EQ(f.Row(5), "Carregue em SPACE");
}

TEST(Results, TheScreenIsClearedFirst) {
    Results f("space", 2, {0, 1, 0}, {});
    f.graph.CloseGraph();
    for (int i = 0; i < 20; ++i) f.dos.WriteLn("left from before");
    ShowResults(f.game);  // no graphics screen open: CloseGraph does nothing
    EXPECT_EQ(f.Row(0), "O vitorioso é o jogador 1!");
    // Two players use rows 0 to 5; any of the old lines surviving below them would show here.
    for (int row = 6; row < 25; ++row) EXPECT_EQ(f.Row(row), "") << "row " << row;
}

}  // namespace
