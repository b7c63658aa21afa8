// Long runs of kormivex: ten thousand rounds of four players on the headless machine with
// the heap as it was after the first round, frames that allocate nothing, and scores that
// wrap as signed 16-bit values. This executable counts every heap allocation.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "dos/program.h"
#include "game/game.h"
#include "machines/headless/headless_machine.h"
#include "pc/scripts/key_script.h"
#include "settings/settings.h"
#include "tests/game_fixture.h"
#include "tests/support/headless_run.h"
#include "tests/support/heap_count.h"

namespace {

// The resident set of the process, from /proc/self/statm.
int64_t ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    int64_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Player p's keys Up, Right, Down, Left.
const char* const kPlayerKeys[] = {nullptr, "wdsa", "ilkj", "thgf", "8654"};

Settings FourPlayerSettings() {
    Settings settings;
    settings.modeName = "vga";
    for (int p = 1; p <= 4; ++p)
        for (int direction = Up; direction <= Left; ++direction)
            settings.keys[p][direction] = static_cast<uint8_t>(kPlayerKeys[p][direction - 1]);
    return settings;
}

std::string KeyText(char key) { return std::string("'") + key + "' "; }

// ---- Ten thousand rounds ---------------------------------------------------------------------

// A headless machine that notes the heap each time a round's graphics screen closes.
class CountingMachine : public HeadlessMachine {
  public:
    using HeadlessMachine::HeadlessMachine;

    void GraphicsClosing() override {
        HeadlessMachine::GraphicsClosing();
        ++rounds;
        if (rounds == 1) {
            firstRoundLive = heap_count::LiveBlocks();
            firstRoundBytes = heap_count::LiveBytes();
            firstRoundResidentKiB = ResidentKiB();
        }
        maxLive = std::max<int64_t>(maxLive, heap_count::LiveBlocks());
        maxBytes = std::max<int64_t>(maxBytes, heap_count::LiveBytes());
        if (rounds == 2) allocationsAtRound2 = heap_count::Allocations();
        allocationsAtLastClose = heap_count::Allocations();
    }

    int rounds = 0;
    int64_t firstRoundLive = 0, firstRoundBytes = 0, firstRoundResidentKiB = 0;
    int64_t maxLive = 0, maxBytes = 0;
    int64_t allocationsAtRound2 = 0, allocationsAtLastClose = 0;
};

// Round r is won by player r % 4 + 1: the other three turn left and then down, into the floor
// of the arena or their own trail, while the winner rides on up. Then SPACE, except after the
// last round, whose results stay on the screen when the script ends.
std::string TenThousandRounds(int rounds) {
    std::string script = "'4' enter\n";
    for (int r = 0; r < rounds; ++r) {
        const int winner = r % 4 + 1;
        for (int p = 1; p <= 4; ++p) {
            if (p == winner) continue;
            script += KeyText(kPlayerKeys[p][Left - 1]) + KeyText(kPlayerKeys[p][Down - 1]);
        }
        script += "wait 300";
        script += r + 1 < rounds ? " space\n" : "\n";
    }
    return script;
}

TEST(LongRun, TenThousandRoundsOfFourPlayersKeepTheScoresAndTheHeap) {
    constexpr int kRounds = 10'000;
    TempDirGuard dir;
    {
        HeadlessRun save =
            RunHeadless([](Dos& dos) { SaveSettings(FourPlayerSettings(), dos); }, "");
        ASSERT_EQ(save.status, 0);
    }

    HeadlessOptions options;
    options.keys = ParseKeyScript(TenThousandRounds(kRounds));
    // A clock reading every 0.1 s: the speed test counts some 30 readings, so the frames'
    // busy delay is short and the run is quick.
    options.clockStepUs = 100'000;
    CountingMachine machine(std::move(options));
    std::ostringstream standardOutput;
    const int64_t residentBeforeKiB = ResidentKiB();
    const int status = RunProgram(machine, standardOutput, KormivexMain);

    EXPECT_EQ(status, HeadlessMachine::kScriptSpentStatus);
    EXPECT_EQ(standardOutput.str(), "");
    ASSERT_EQ(machine.rounds, kRounds);
    const TextScreen& screen = machine.video.text;
    EXPECT_EQ(Row(screen, 0), "O vitorioso é o jogador 4!");
    for (int p = 1; p <= 4; ++p)
        EXPECT_EQ(Row(screen, 1 + p), "Jogador " + std::to_string(p) + " - 2500");

    // The heap holds what it held when the first round closed, at every later round's close,
    // and no round after the first allocates at all.
    EXPECT_EQ(machine.maxLive, machine.firstRoundLive);
    EXPECT_EQ(machine.maxBytes, machine.firstRoundBytes);
    const int64_t laterAllocations = machine.allocationsAtLastClose - machine.allocationsAtRound2;
    EXPECT_EQ(laterAllocations, 0);

    const int64_t residentAfterKiB = ResidentKiB();
    std::cout << "rounds: " << machine.rounds
              << "; heap at each round's end: " << machine.firstRoundLive << " blocks, "
              << machine.firstRoundBytes << " bytes; allocations from round 2 to round " << kRounds
              << ": " << laterAllocations << "; resident: " << residentBeforeKiB << " KiB before, "
              << machine.firstRoundResidentKiB << " KiB after round 1, " << residentAfterKiB
              << " KiB after round " << kRounds << "\n";
    ::testing::Test::RecordProperty("resident_kib_after_round_1",
                                    std::to_string(machine.firstRoundResidentKiB));
    ::testing::Test::RecordProperty("resident_kib_at_end", std::to_string(residentAfterKiB));
}

// ---- Frames ------------------------------------------------------------------------------------

// Many frames of a four-player round with speedCount 0: riders steering, two of them hitting
// the walls and being labelled, and not one heap allocation among them.
TEST(Frames, AllocateNothing) {
    // 10 frames to settle, then players 1 and 2 turn towards the side walls and 3 and 4 zigzag.
    std::string script = "wait 30 'a' 'l' ";
    for (int i = 0; i < 20; ++i)
        script += "wait 24 'f' '4' wait 3 't' '8' wait 3 'h' '6' wait 3 't' '8' ";
    script += "wait 100000";
    GameFixture f(script);
    f.game.settings = FourPlayerSettings();
    f.game.playerCount = 4;
    for (int p = 1; p <= 4; ++p) f.game.alive[p] = 1;
    f.game.aliveCount = 4;
    f.game.speedCount = 0;
    SetupRound(f.game);
    f.game.step = 1;

    for (int frame = 0; frame < 10; ++frame) RunFrame(f.game);
    const int64_t before = heap_count::Allocations();
    constexpr int kFrames = 400;
    int turns = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        const PerPlayer dir = f.game.dir;
        RunFrame(f.game);
        if (f.game.dir != dir) ++turns;
    }
    const int64_t during = heap_count::Allocations() - before;

    // The frames did what they were meant to: steering, two eliminations, the round going on.
    EXPECT_GT(turns, 40);
    EXPECT_EQ(f.game.alive, (PerPlayer{0, 0, 0, 1, 1}));
    EXPECT_EQ(f.game.aliveCount, 2);
    EXPECT_TRUE(f.machine.video.graphicsShown);
    EXPECT_EQ(during, 0) << during << " allocations in " << kFrames << " frames";
    std::cout << "allocations in " << kFrames << " frames: " << during << "\n";
}

// ---- Scores ------------------------------------------------------------------------------------

// A score is a signed 16-bit number: one more win past 32767 shows as -32768. Ten thousand
// rounds stay far from that; a preset score shows the wrap.
TEST(ScoreWrap, OneMoreWinPast32767ShowsMinus32768) {
    struct Case {
        bool teamMode;
        int winner;
        int scored;  // the player or team whose score goes up
        int16_t before;
        const char* row;
    };
    const Case cases[] = {
        {false, 2, 2, 32766, "Jogador 2 - 32767"},
        {false, 2, 2, 32767, "Jogador 2 - -32768"},
        {false, 4, 4, -1, "Jogador 4 - 0"},
        {true, 3, 2, 32767, "Equipa 2 - -32768"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        GameFixture f("space");
        f.OpenVga();
        f.game.playerCount = 4;
        f.game.teamMode = c.teamMode;
        f.game.alive = {};
        f.game.alive[c.winner] = 1;
        f.game.score[c.scored] = c.before;
        ShowResults(f.game);
        EXPECT_EQ(f.game.score[c.scored], static_cast<int16_t>(c.before + 1));
        EXPECT_EQ(f.Row(1 + c.scored), c.row);
    }
}

}  // namespace
