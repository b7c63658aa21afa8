// RunFrame and PlayRound: a frame looks ahead for every rider before anyone moves, moves them
// all, draws them in ascending order, and eliminates only the highest-numbered player that
// found something ahead. Small arenas on the 640x480 screen show what that order means.

#include <gtest/gtest.h>

#include <string>

#include "tests/game_fixture.h"

namespace {

// A frame's three steering polls each look at the keyboard once; `wait 3` lets a frame pass
// without a key.
struct Frames : GameFixture {
    explicit Frames(int players, std::string_view keyScript = "wait 100000")
        : GameFixture(keyScript) {
        OpenVga();
        game.playerCount = static_cast<int16_t>(players);
        game.aliveCount = static_cast<int16_t>(players);
        game.step = 1;
        game.speedCount = 0;
        game.settings.keys[1] = {0, 'w', 'd', 's', 'a'};
        game.settings.keys[2] = {0, 'i', 'l', 'k', 'j'};
    }
    // Player p riding from (x, y) towards `direction`.
    void Ride(int p, int16_t x, int16_t y, Direction direction) {
        game.x[p] = game.prevX[p] = x;
        game.y[p] = game.prevY[p] = y;
        game.dir[p] = direction;
        game.alive[p] = 1;
    }
    void Obstacle(int x, int y, int color = 14) {
        const int saved = graph.GetColor();
        graph.SetColor(color);
        graph.Line(x, y, x, y);
        graph.SetColor(saved);
    }
    // The results screen: its last line stands below the winner, a blank and the scores.
    bool ResultsShown() {
        return !machine.video.graphicsShown && Row(game.playerCount + 3) == "Carregue em SPACE";
    }
};

TEST(Frame, EachRiderMovesOneStepAndDrawsItsTrailInItsColor) {
    struct Case {
        Direction dir;
        int16_t x, y;  // where it goes from (100, 100)
    };
    for (const Case& c :
         {Case{Up, 100, 99}, Case{Right, 101, 100}, Case{Down, 100, 101}, Case{Left, 99, 100}}) {
        SCOPED_TRACE("direction " + std::to_string(c.dir));
        Frames f(2);
        f.Ride(1, 100, 100, c.dir);
        f.Ride(2, 300, 300, Up);
        RunFrame(f.game);
        EXPECT_EQ(f.game.x[1], c.x);
        EXPECT_EQ(f.game.y[1], c.y);
        EXPECT_EQ(f.game.prevX[1], 100);
        EXPECT_EQ(f.game.prevY[1], 100);
        EXPECT_EQ(f.Pixel(100, 100), 2);
        EXPECT_EQ(f.Pixel(c.x, c.y), 2);
        EXPECT_EQ(f.Pixel(300, 299), 3);
        EXPECT_EQ(f.game.hit[1], 0);
        EXPECT_EQ(f.game.victim, 0);
        EXPECT_EQ(f.game.aliveCount, 2);

        // The next frame starts from where this one ended.
        RunFrame(f.game);
        EXPECT_EQ(f.game.prevX[1], c.x);
        EXPECT_EQ(f.game.prevY[1], c.y);
        EXPECT_EQ(f.game.x[1], 100 + 2 * (c.x - 100));
        EXPECT_EQ(f.game.y[1], 100 + 2 * (c.y - 100));
        EXPECT_EQ(f.game.prevY[2], 299);
    }
}

TEST(Frame, APlayerWhoIsOutNeitherLooksNorMovesNorDraws) {
    Frames f(3);
    f.Ride(1, 100, 100, Up);
    f.Ride(2, 200, 100, Up);
    f.Ride(3, 300, 100, Up);
    f.game.alive[2] = 0;
    f.game.aliveCount = 2;
    f.game.prevX[2] = 7;  // from an earlier frame
    f.Obstacle(200, 99);  // what it would crash into
    RunFrame(f.game);
    EXPECT_EQ(f.game.x[2], 200);
    EXPECT_EQ(f.game.y[2], 100);
    EXPECT_EQ(f.game.prevX[2], 200);  // taken for every player all the same
    EXPECT_EQ(f.game.hit[2], 0);
    EXPECT_EQ(f.Pixel(200, 100), 0);
    EXPECT_EQ(f.game.victim, 0);
    EXPECT_EQ(f.game.aliveCount, 2);
    EXPECT_EQ(f.game.y[1], 99);
    EXPECT_EQ(f.game.y[3], 99);
}

TEST(Frame, OnlyThePlayersOfTheGameRide) {
    Frames f(2);
    f.Ride(1, 100, 100, Up);
    f.Ride(2, 200, 100, Up);
    f.Ride(3, 300, 100, Up);  // a slot beyond playerCount
    RunFrame(f.game);
    EXPECT_EQ(f.game.y[3], 100);
    EXPECT_EQ(f.Pixel(300, 100), 0);
    EXPECT_EQ(f.Pixel(300, 99), 0);
}

TEST(Frame, ARiderIntoAColoredPixelIsEliminatedAndLeavesItsColorThere) {
    Frames f(3);
    f.Ride(1, 100, 100, Up);
    f.Ride(2, 200, 100, Up);
    f.Ride(3, 300, 100, Up);
    f.Obstacle(200, 99, 9);
    RunFrame(f.game);
    EXPECT_EQ(f.game.victim, 2);
    EXPECT_EQ(f.game.alive[2], 0);
    EXPECT_EQ(f.game.aliveCount, 2);
    EXPECT_EQ(f.game.y[2], 99);      // it moved onto the pixel before it was eliminated
    EXPECT_EQ(f.Pixel(200, 99), 3);  // and drew over it
    int labelPixels = 0;
    for (int y = 463; y < 476; ++y)
        for (int x = 278; x < 320; ++x) labelPixels += f.Pixel(x, y) == 3;
    EXPECT_GT(labelPixels, 40);

    // The next frame it stays where it is.
    RunFrame(f.game);
    EXPECT_EQ(f.game.y[2], 99);
    EXPECT_EQ(f.game.y[1], 98);
}

TEST(Frame, LookingOffTheScreenIsACrash) {
    Frames f(3);
    f.Ride(1, 0, 100, Left);
    f.Ride(2, 200, 100, Up);
    f.Ride(3, 300, 100, Up);
    RunFrame(f.game);
    EXPECT_EQ(f.game.alive[1], 0);
    EXPECT_EQ(f.game.x[1], -1);
    EXPECT_EQ(f.Pixel(0, 100), 2);
}

TEST(Frame, HeadOnRidersShareTheEmptyPixelAndTheHigherNumberedIsOutTheFrameAfter) {
    Frames f(2, "wait 6 space");
    f.Ride(1, 100, 100, Right);
    f.Ride(2, 102, 100, Left);

    RunFrame(f.game);
    // Both looked at the black pixel between them before either moved.
    EXPECT_EQ(f.game.x[1], 101);
    EXPECT_EQ(f.game.x[2], 101);
    EXPECT_EQ(f.game.hit[1], 0);
    EXPECT_EQ(f.game.hit[2], 0);
    EXPECT_EQ(f.game.aliveCount, 2);
    EXPECT_EQ(f.Pixel(101, 100), 3);  // player 2 drew last

    RunFrame(f.game);
    // Each found the other's trail; only the higher-numbered is out, and the last rider wins.
    EXPECT_EQ(f.game.hit[1], 3);
    EXPECT_EQ(f.game.victim, 2);
    EXPECT_EQ(f.game.alive[2], 0);
    EXPECT_EQ(f.game.alive[1], 1);
    EXPECT_EQ(f.game.aliveCount, 1);
    EXPECT_EQ(f.Pixel(100, 100), 3);  // the crash pixel shows the crasher's colour
    EXPECT_EQ(f.Pixel(102, 100), 2);
    EXPECT_TRUE(f.ResultsShown());
    EXPECT_EQ(f.game.winner, 1);
    EXPECT_EQ(f.Row(0), "O vitorioso é o jogador 1!");
    EXPECT_EQ(f.game.score[1], 1);
}

TEST(Frame, TwoCrashesInOneFrameEliminateOnlyTheHigherNumberedPlayer) {
    Frames f(3);
    f.Ride(1, 100, 100, Right);
    f.Ride(2, 300, 300, Up);
    f.Ride(3, 200, 100, Up);
    f.Obstacle(101, 100, 14);
    f.Obstacle(200, 99, 14);

    RunFrame(f.game);
    EXPECT_EQ(f.game.victim, 3);
    EXPECT_EQ(f.game.alive[3], 0);
    EXPECT_EQ(f.game.alive[1], 1);
    EXPECT_EQ(f.game.hit[1], 14);  // what it found stays on record
    EXPECT_EQ(f.game.aliveCount, 2);
    EXPECT_EQ(f.Pixel(101, 100), 2);  // player 1 rode over the obstacle

    // Black beyond: player 1 goes on.
    RunFrame(f.game);
    EXPECT_EQ(f.game.alive[1], 1);
    EXPECT_EQ(f.game.hit[1], 0);
    EXPECT_EQ(f.game.x[1], 102);
    EXPECT_EQ(f.game.victim, 0);
    EXPECT_EQ(f.game.aliveCount, 2);
}

TEST(Frame, ThePlayerLeftRidingOverAnObstacleCrashesOnTheNextOne) {
    Frames f(3, "wait 6 space");
    f.Ride(1, 100, 100, Right);
    f.Ride(2, 300, 300, Up);
    f.Ride(3, 200, 100, Up);
    f.Obstacle(101, 100);
    f.Obstacle(102, 100);
    f.Obstacle(200, 99);
    RunFrame(f.game);
    ASSERT_EQ(f.game.alive[1], 1);
    RunFrame(f.game);
    EXPECT_EQ(f.game.alive[1], 0);
    EXPECT_EQ(f.game.aliveCount, 1);
    EXPECT_EQ(f.game.winner, 2);
    EXPECT_TRUE(f.ResultsShown());
}

TEST(Frame, RidersMeetingAtARightAngleBothRideOnAndTheHigherNumberedColorShows) {
    struct Case {
        const char* what;
        Direction dir1, dir2;
        int16_t x1, y1, x2, y2;
        int16_t nextX1, nextY1, nextX2, nextY2;
    };
    const Case cases[] = {
        {"1 right, 2 up", Right, Up, 100, 100, 101, 101, 102, 100, 101, 99},
        {"1 up, 2 right", Up, Right, 101, 101, 100, 100, 101, 99, 102, 100},
        {"1 down, 2 left", Down, Left, 50, 49, 51, 50, 50, 51, 49, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frames f(2);
        f.Ride(1, c.x1, c.y1, c.dir1);
        f.Ride(2, c.x2, c.y2, c.dir2);
        RunFrame(f.game);
        ASSERT_EQ(f.game.x[1], f.game.x[2]);
        ASSERT_EQ(f.game.y[1], f.game.y[2]);
        const int sharedX = f.game.x[1], sharedY = f.game.y[1];
        EXPECT_EQ(f.Pixel(sharedX, sharedY), 3);
        RunFrame(f.game);
        EXPECT_EQ(f.game.alive[1], 1);
        EXPECT_EQ(f.game.alive[2], 1);
        EXPECT_EQ(f.game.aliveCount, 2);
        EXPECT_EQ(f.game.x[1], c.nextX1);
        EXPECT_EQ(f.game.y[1], c.nextY1);
        EXPECT_EQ(f.game.x[2], c.nextX2);
        EXPECT_EQ(f.game.y[2], c.nextY2);
        EXPECT_EQ(f.Pixel(sharedX, sharedY), 3);
    }
}

TEST(Frame, TwoTurnsTakenBeforeTheNextMoveTurnARiderBackIntoItsOwnTrail) {
    // Right taken by the third poll of one frame, Down by the first poll of the next.
    Frames f(3, "wait 2 'd' 's' wait 100");
    f.Ride(1, 100, 100, Up);
    f.Ride(2, 200, 200, Up);
    f.Ride(3, 300, 200, Up);
    RunFrame(f.game);
    EXPECT_EQ(f.game.dir[1], Right);
    EXPECT_EQ(f.game.y[1], 99);
    RunFrame(f.game);
    EXPECT_EQ(f.game.dir[1], Down);
    EXPECT_EQ(f.game.alive[1], 0);
    EXPECT_EQ(f.game.y[1], 100);
    EXPECT_EQ(f.game.x[1], 100);
    EXPECT_EQ(f.Pixel(100, 100), 2);
    EXPECT_EQ(f.Pixel(101, 99), 0);
}

TEST(Frame, TwoTurnsAFrameApartMakeAUTurnBesideTheTrail) {
    Frames f(3, "wait 2 'd' wait 2 's' wait 100");
    f.Ride(1, 100, 100, Up);
    f.Ride(2, 200, 200, Up);
    f.Ride(3, 300, 200, Up);
    for (int frame = 0; frame < 3; ++frame) RunFrame(f.game);
    EXPECT_EQ(f.game.alive[1], 1);
    EXPECT_EQ(f.game.dir[1], Down);
    EXPECT_EQ(f.game.x[1], 101);
    EXPECT_EQ(f.game.y[1], 100);
    EXPECT_EQ(f.Pixel(101, 99), 2);
    EXPECT_EQ(f.Pixel(101, 100), 2);
}

TEST(Frame, AKeyTakenAfterTheMoveTurnsTheRiderOnlyInTheNextFrame) {
    Frames f(2, "wait 2 'd' wait 100");
    f.Ride(1, 100, 100, Up);
    f.Ride(2, 200, 200, Up);
    RunFrame(f.game);
    EXPECT_EQ(f.game.x[1], 100);
    EXPECT_EQ(f.game.y[1], 99);
    RunFrame(f.game);
    EXPECT_EQ(f.game.x[1], 101);
    EXPECT_EQ(f.game.y[1], 99);
}

TEST(Frame, AKeyTakenByTheFirstOrSecondPollTurnsTheRiderInTheSameFrame) {
    for (const char* script : {"'d' wait 100", "wait 1 'd' wait 100"}) {
        SCOPED_TRACE(script);
        Frames f(2, script);
        f.Ride(1, 100, 100, Up);
        f.Ride(2, 200, 200, Up);
        RunFrame(f.game);
        EXPECT_EQ(f.game.x[1], 101);
        EXPECT_EQ(f.game.y[1], 100);
        EXPECT_EQ(f.game.prevX[1], 100);
        EXPECT_EQ(f.game.prevY[1], 100);
    }
}

TEST(Frame, AFrameLooksAtTheKeyboardThreeTimes) {
    Frames f(2, "wait 100");
    f.Ride(1, 100, 100, Up);
    f.Ride(2, 200, 200, Up);
    RunFrame(f.game);
    EXPECT_EQ(f.machine.IdleChecks(), 3u);
    RunFrame(f.game);
    EXPECT_EQ(f.machine.IdleChecks(), 6u);
}

TEST(Frame, ADrawnLineJoinsTheOldAndNewHeadWhateverTheStep) {
    Frames f(2);
    f.Ride(1, 100, 100, Right);
    f.Ride(2, 200, 200, Up);
    f.game.step = 3;
    RunFrame(f.game);
    EXPECT_EQ(f.game.x[1], 103);
    for (int x = 100; x <= 103; ++x) EXPECT_EQ(f.Pixel(x, 100), 2) << "x " << x;
    EXPECT_EQ(f.game.y[2], 197);
}

TEST(Frame, TheLookAheadIsOneStepAheadNotTheNextPixel) {
    struct Case {
        Direction dir;
        int dx, dy;
    };
    for (const Case& c :
         {Case{Up, 0, -1}, Case{Right, 1, 0}, Case{Down, 0, 1}, Case{Left, -1, 0}}) {
        SCOPED_TRACE("direction " + std::to_string(c.dir));
        for (bool obstacleAtTheStep : {false, true}) {
            Frames f(3);
            f.Ride(1, 100, 100, c.dir);
            f.Ride(2, 200, 300, Up);
            f.Ride(3, 300, 300, Up);
            f.game.step = 2;
            // The pixel in between is jumped over, as the look-ahead never sees it.
            f.Obstacle(100 + c.dx, 100 + c.dy);
            if (obstacleAtTheStep) f.Obstacle(100 + 2 * c.dx, 100 + 2 * c.dy, 9);
            RunFrame(f.game);
            EXPECT_EQ(f.game.alive[1], obstacleAtTheStep ? 0 : 1);
            EXPECT_EQ(f.game.hit[1], 0);  // cleared for the eliminated player too
            EXPECT_EQ(f.game.x[1], 100 + 2 * c.dx);
            EXPECT_EQ(f.game.y[1], 100 + 2 * c.dy);
        }
    }
}

TEST(Round, EveryRoundHasAFrameAndEndsWithTheResultsOfTheFrameWhereOneIsLeft) {
    // Only one rider from the start: one frame still runs, and its results end the round.
    Frames f(2, "wait 3 space");
    f.Ride(1, 100, 100, Up);
    f.Ride(2, 200, 100, Up);
    f.game.alive[2] = 0;
    f.game.aliveCount = 1;
    f.game.step = 0;
    PlayRound(f.game);
    EXPECT_EQ(f.game.step, 1);
    EXPECT_EQ(f.game.y[1], 99);
    EXPECT_EQ(f.machine.IdleChecks(), 3u);
    EXPECT_TRUE(f.ResultsShown());
    EXPECT_EQ(f.game.score[1], 1);
}

TEST(Round, PlaysFramesUntilOneRiderIsLeft) {
    // Player 3 crashes in frame 2, player 1 in frame 4; the round ends there.
    Frames f(3, "wait 12 space 'z'");
    f.Ride(1, 100, 100, Up);
    f.Ride(2, 200, 100, Up);
    f.Ride(3, 300, 100, Up);
    f.Obstacle(300, 98);
    f.Obstacle(100, 96);
    PlayRound(f.game);
    EXPECT_EQ(f.game.y[2], 96);
    EXPECT_EQ(f.game.y[3], 98);
    EXPECT_EQ(f.game.y[1], 96);
    EXPECT_EQ(f.game.aliveCount, 1);
    EXPECT_EQ(f.game.winner, 2);
    EXPECT_EQ(f.game.score[2], 1);
    EXPECT_EQ(f.Row(0), "O vitorioso é o jogador 2!");
    EXPECT_EQ(f.dos.ReadKey(), 'z');  // the round took the keys up to its SPACE only
}

}  // namespace
