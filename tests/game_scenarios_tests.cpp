// Whole kormivex runs on the headless machine, each in a fresh directory with its own
// kormivex.cfg: the screens it shows, the pictures of its rounds and its exit status.
//
// Left alone, every player rides up into the top border, and the one who starts lowest (the
// highest-numbered) is the last to get there. Each steering poll is one look at the keyboard,
// three a frame, so `wait 3000` is more than the 440 frames of an unsteered round at 640x480;
// the waits the round leaves are spent by the results screen waiting for SPACE.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dos/program.h"
#include "game/game.h"
#include "machines/headless/headless_machine.h"
#include "pc/scripts/key_script.h"
#include "tests/support/headless_run.h"

namespace fs = std::filesystem;

namespace {

// Player 1 w d s a, player 2 i l k j, player 3 8 6 5 4, player 4 t h g f.
constexpr std::array<uint8_t, 16> kKeys = {'w', 'd', 's', 'a', 'i', 'l', 'k', 'j',
                                           '8', '6', '5', '4', 't', 'h', 'g', 'f'};

void WriteSettings(std::string_view modeName = "vga") {
    WriteFileBytes(kSettingsFileName, SettingsFileBytes(modeName, kKeys));
}

HeadlessRun RunGame(std::string_view keyScript, HeadlessOptions options = {}) {
    return RunHeadless(KormivexMain, keyScript, std::move(options));
}

// The rows of a screen down to its last non-empty one.
std::vector<std::string> Text(const std::vector<std::string>& rows) {
    std::vector<std::string> text = rows;
    while (!text.empty() && text.back().empty()) text.pop_back();
    return text;
}

// The screens the run waited on, as records.
std::vector<std::vector<std::string>> WaitedScreens(const HeadlessRun& run) {
    std::vector<std::vector<std::string>> screens;
    for (const RecordedScreen& record : ParseScreenRecords(run.screens))
        if (record.heading.find(": wait,") != std::string::npos)
            screens.push_back(Text(record.rows));
    return screens;
}

std::vector<std::string> ResultsScreen(int winner, const std::vector<int>& scores) {
    std::vector<std::string> rows = {"O vitorioso é o jogador " + std::to_string(winner) + "!", ""};
    for (size_t p = 0; p < scores.size(); ++p)
        rows.push_back("Jogador " + std::to_string(p + 1) + " - " + std::to_string(scores[p]));
    rows.push_back("");
    rows.push_back("Carregue em SPACE");
    return rows;
}

std::vector<std::string> TeamResultsScreen(int team, int score1, int score2) {
    return {"A equipa vitoriosa é a " + std::to_string(team) + "!",
            "",
            "Equipa 1 - " + std::to_string(score1),
            "Equipa 2 - " + std::to_string(score2),
            "",
            "Carregue em SPACE"};
}

const std::vector<std::string> kTitle = {
    "         ***   ***   ***   ***   KORMIVEX 2.99ß3   ***   ***   ***   ***",
    "                               uma produçäo KORMIVEX",
    "                             feita para pilotos sem medo",
    "",
    "Quantos jogadores desejam ter a mais emocionante experiência das suas vidas?",
    "",
    "Responda (2-4) ou \"5\" para o modo de 2 equipas de 2 jogadores cada.",
    "",
    "Escreva \"0\" para sair para o DOS.",
};

// A snapshot read back: its colour type, depth and the colour number of every pixel.
struct IndexedPicture {
    int width = 0, height = 0;
    int colorType = -1, bitDepth = 0;
    std::vector<uint8_t> pixels;
    int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    int Count(int color) const {
        return static_cast<int>(std::count(pixels.begin(), pixels.end(), color));
    }
};

std::optional<IndexedPicture> ReadPng(const fs::path& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    IndexedPicture picture;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return std::nullopt;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    picture.width = static_cast<int>(png_get_image_width(png, info));
    picture.height = static_cast<int>(png_get_image_height(png, info));
    picture.colorType = png_get_color_type(png, info);
    picture.bitDepth = png_get_bit_depth(png, info);
    if (picture.colorType == PNG_COLOR_TYPE_PALETTE && picture.bitDepth == 8) {
        picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
        for (int y = 0; y < picture.height; ++y)
            png_read_row(png, picture.pixels.data() + static_cast<size_t>(y) * picture.width,
                         nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return picture;
}

// A run in a fresh directory holding kormivex.cfg, with its snapshots in snaps/.
class Kormivex : public ::testing::Test {
  protected:
    HeadlessRun Run(std::string_view keyScript, HeadlessOptions options = {}) {
        fs::create_directory(snaps_);
        options.snapshotDir = snaps_.string();
        return RunGame(keyScript, std::move(options));
    }
    IndexedPicture Snapshot(const std::string& name) {
        std::optional<IndexedPicture> picture = ReadPng(snaps_ / name);
        if (!picture) {
            ADD_FAILURE() << "no snapshot " << name;
            return {};
        }
        EXPECT_EQ(picture->colorType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(picture->bitDepth, 8);
        return *picture;
    }

    TempDirGuard dir_;
    const fs::path snaps_ = dir_.Path() / "snaps";
};

// The pixels of `color` lie within the label box at (x, y), and there are some.
void ExpectLabel(const IndexedPicture& picture, int color, int x, int y) {
    int count = 0;
    for (int py = y; py <= y + 12 && py < picture.height; ++py)
        for (int px = x; px <= x + 40; ++px) count += picture.At(px, py) == color;
    EXPECT_GT(count, 40) << "no label of colour " << color << " at " << x << "," << y;
}

// The column of x from y1 up to y2 is all of `color`.
void ExpectColumn(const IndexedPicture& picture, int x, int y1, int y2, int color) {
    for (int y = y2; y <= y1; ++y)
        if (picture.At(x, y) != color) {
            ADD_FAILURE() << "pixel " << x << "," << y << " is " << picture.At(x, y) << ", not "
                          << color;
            return;
        }
}

// ----- Program flow up to the first round

TEST(GameStart, WithoutSettingsItSaysSoWaitsForAKeyLeavesItAndEnds) {
    TempDirGuard dir;
    HeadlessOptions options;
    options.keys = ParseKeyScript("wait 5 'x'");
    HeadlessMachine machine(std::move(options));
    std::ostringstream out;
    EXPECT_EQ(RunProgram(machine, out, KormivexMain), 0);
    EXPECT_FALSE(machine.ScriptSpent());
    EXPECT_EQ(machine.IdleChecks(), 5u);
    auto key = machine.keyboard.Take();  // never taken by the program
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ch, 'x');
    EXPECT_EQ(Text(Rows(machine.video.text)),
              (std::vector<std::string>{"Ficheiro de configuraçäo (KORMIVEX.CFG) inexistente.",
                                        "Execute o programa de configuraçäo KXCFG.EXE primeiro."}));
    EXPECT_EQ(machine.video.text.At(0, 21).ch, 0x87);  // ç
    EXPECT_EQ(machine.video.text.At(0, 22).ch, 0x84);  // ä
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(DirectoryNames(dir.Path()).empty());
}

TEST(GameStart, WithoutSettingsAndNoKeyItWaitsOn) {
    TempDirGuard dir;
    HeadlessRun run = RunGame("wait 100");
    EXPECT_EQ(run.status, HeadlessMachine::kScriptSpentStatus);
    EXPECT_TRUE(run.scriptSpent);
}

TEST(GameStart, ShowsTheTitleAndEndsOnZero) {
    TempDirGuard dir;
    WriteSettings();
    HeadlessRun run = RunGame("'0' enter");
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.scriptSpent);
    std::vector<std::string> expected = kTitle;
    expected.push_back("0");
    EXPECT_EQ(Text(Rows(run.screen)), expected);
    EXPECT_EQ(run.screen.At(0, 46).ch, 0xE1);  // ß
    EXPECT_EQ(run.standardOutput, "");
}

TEST(GameStart, TheTitleComesAfterTheSpeedTest) {
    TempDirGuard dir;
    WriteSettings();
    HeadlessRun run = RunGame("wait 1 '0' enter");
    std::vector<RecordedScreen> records = ParseScreenRecords(run.screens);
    ASSERT_GE(records.size(), 1u);
    EXPECT_EQ(Text(records[0].rows), kTitle);  // the speed test's line was cleared away
    // The speed test took three seconds of the virtual clock (from 12:00:00.00).
    EXPECT_GE(run.clockUs, 12ull * 3600 * 1000000 + 3000000);
}

TEST(GameStart, AnswersOutsideTheRangeAreReadAgainSilently) {
    TempDirGuard dir;
    WriteSettings();
    HeadlessRun run = RunGame("'1' enter '6' enter '-3' enter '0' enter");
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> expected = kTitle;
    for (const char* echo : {"1", "6", "-3", "0"}) expected.push_back(echo);
    EXPECT_EQ(Text(Rows(run.screen)), expected);
}

TEST(GameStart, ZeroInSixteenBitsEndsTheProgram) {
    for (const char* answer : {"0", "65536", "-65536", "$10000", "+0"}) {
        SCOPED_TRACE(answer);
        TempDirGuard dir;
        WriteSettings();
        HeadlessRun run = RunGame("'" + std::string(answer) + "' enter");
        EXPECT_EQ(run.status, 0);
        EXPECT_FALSE(run.scriptSpent);
    }
}

TEST(GameStart, AWordThatIsNoNumberIsRuntimeError106) {
    for (const char* answer : {"two", "2x", "-", "$"}) {
        SCOPED_TRACE(answer);
        TempDirGuard dir;
        WriteSettings();
        HeadlessRun run = RunGame("'" + std::string(answer) + "' enter");
        EXPECT_EQ(run.status, 106);
        EXPECT_EQ(run.standardOutput, "Runtime error 106 at number input.\n");
    }
}

TEST(GameStart, WithoutGraphicsTheFirstRoundEndsWithTheBgiError) {
    TempDirGuard dir;
    WriteSettings();
    HeadlessOptions options;
    options.graphics = false;
    HeadlessRun run = RunGame("'2' enter", options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Text(Rows(run.screen)),
              (std::vector<std::string>{"BGI Error: Graphics not initialized (use InitGraph)"}));
    EXPECT_EQ(run.standardOutput, "");
}

// How many players an answer gives, seen on the results of the round it starts.
TEST(GameStart, TheAnswerSetsThePlayers) {
    struct Case {
        const char* answer;
        std::vector<std::string> results;
    };
    const Case cases[] = {
        {"'2' enter", ResultsScreen(2, {0, 1})},
        {"'3' enter", ResultsScreen(3, {0, 0, 1})},
        {"'4' enter", ResultsScreen(4, {0, 0, 0, 1})},
        {"'3 9' enter", ResultsScreen(3, {0, 0, 1})},
        {"'  4' enter", ResultsScreen(4, {0, 0, 0, 1})},
        {"'65538' enter", ResultsScreen(2, {0, 1})},
        {"'1' enter '7' enter '3' enter", ResultsScreen(3, {0, 0, 1})},
        {"'5' enter", TeamResultsScreen(2, 0, 1)},
        {"enter enter '2' enter", ResultsScreen(2, {0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TempDirGuard dir;
        WriteSettings();
        HeadlessRun run = RunGame(std::string(c.answer) + " wait 3000");
        EXPECT_EQ(run.status, HeadlessMachine::kScriptSpentStatus);
        std::vector<std::vector<std::string>> screens = WaitedScreens(run);
        ASSERT_EQ(screens.size(), 1u);
        EXPECT_EQ(screens[0], c.results);
    }
}

// ----- Whole rounds

struct ModeCase {
    const char* modeName;
    int width, height, border;
    int x1, y1, x2, y2;  // start positions of players 1 and 2
    int labelX1, labelY;
};

const ModeCase kModes[] = {
    {"ega", 640, 350, 15, 80, 324, 512, 325, 139, 336},
    {"vga", 640, 480, 15, 80, 444, 512, 445, 139, 463},
    {"800", 800, 600, 255, 100, 555, 640, 556, 174, 580},
};

class UnsteeredRound : public Kormivex, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(UnsteeredRound, TwoPlayersRideIntoTheTopBorderAndPlayerTwoWins) {
    const ModeCase& m = GetParam();
    WriteSettings(m.modeName);
    HeadlessRun run = Run("'2' enter wait 3000 space");
    EXPECT_EQ(run.status, HeadlessMachine::kScriptSpentStatus);
    std::vector<std::vector<std::string>> screens = WaitedScreens(run);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0], ResultsScreen(2, {0, 1}));

    IndexedPicture round = Snapshot("round-001.png");
    ASSERT_EQ(round.width, m.width);
    ASSERT_EQ(round.height, m.height);
    // Player 1 rode up to the border, the crash pixel in its colour; player 2 is a pixel
    // behind and still riding.
    ExpectColumn(round, m.x1, m.y1, 4, 2);
    EXPECT_EQ(round.At(m.x1, m.y1 + 1), 0);
    ExpectColumn(round, m.x2, m.y2, 5, 3);
    EXPECT_EQ(round.At(m.x2, 4), m.border);
    EXPECT_EQ(round.At(m.x2, m.y2 + 1), 0);
    // Border, two trails and player 1's label: nothing else.
    ExpectLabel(round, 2, m.labelX1, m.labelY);
    EXPECT_EQ(round.Count(3), m.y2 - 5 + 1);
    EXPECT_GT(round.Count(2), m.y1 - 4 + 1);
    EXPECT_EQ(round.Count(0) + round.Count(2) + round.Count(3) + round.Count(m.border),
              m.width * m.height);

    // The next round was set up when the script ran out: a fresh arena.
    IndexedPicture next = Snapshot("final.png");
    ASSERT_EQ(next.width, m.width);
    EXPECT_EQ(next.Count(2) + next.Count(3), 0);
    EXPECT_EQ(next.At(4, 4), m.border);
    EXPECT_EQ(DirectoryNames(snaps_), (std::vector<std::string>{"final.png", "round-001.png"}));
}

INSTANTIATE_TEST_SUITE_P(AllModes, UnsteeredRound, ::testing::ValuesIn(kModes),
                         [](const auto& info) {
                             return "mode_" + std::string(info.param.modeName);
                         });

TEST_F(Kormivex, TwoPlayersOverTwoRoundsWithPlayerTwoSteeredIntoPlayerOnesTrail) {
    WriteSettings();
    // Round 1: player 2 turns left in the third poll of frame 3 (after 8 empty looks) and
    // rides along y 442 into player 1's trail at x 80 in frame 435. Round 2: nobody steers.
    HeadlessRun run = Run("'2' enter wait 8 'j' wait 3000 space wait 3000 space");
    EXPECT_EQ(run.status, HeadlessMachine::kScriptSpentStatus);
    EXPECT_EQ(WaitedScreens(run), (std::vector<std::vector<std::string>>{
                                      ResultsScreen(1, {1, 0}), ResultsScreen(2, {1, 1})}));

    IndexedPicture first = Snapshot("round-001.png");
    ASSERT_EQ(first.width, 640);
    ExpectColumn(first, 512, 445, 442, 3);
    for (int x = 80; x <= 512; ++x) ASSERT_EQ(first.At(x, 442), 3) << "x " << x;
    EXPECT_EQ(first.At(80, 441), 2);   // player 1's trail goes on above the crash
    EXPECT_EQ(first.At(512, 441), 0);  // player 2 turned below
    ExpectColumn(first, 80, 444, 443, 2);
    ExpectColumn(first, 80, 441, 9, 2);  // player 1 was at y 9 when player 2 crashed
    EXPECT_EQ(first.At(80, 442), 3);     // the crash pixel
    EXPECT_EQ(first.At(80, 8), 0);
    ExpectLabel(first, 3, 278, 463);

    // Both ride again in the second round, from their starts.
    IndexedPicture second = Snapshot("round-002.png");
    ASSERT_EQ(second.width, 640);
    ExpectColumn(second, 80, 444, 4, 2);
    ExpectColumn(second, 512, 445, 5, 3);
    EXPECT_EQ(second.At(300, 442), 0);
    ExpectLabel(second, 2, 139, 463);
}

TEST_F(Kormivex, ThreePlayersRoundAfterRoundTheSameRoundAndTheScoresAddUp) {
    WriteSettings();
    HeadlessRun run = Run("'3' enter wait 3000 space wait 3000 space wait 3000 space");
    EXPECT_EQ(run.status, HeadlessMachine::kScriptSpentStatus);
    EXPECT_EQ(WaitedScreens(run), (std::vector<std::vector<std::string>>{
                                      ResultsScreen(3, {0, 0, 1}), ResultsScreen(3, {0, 0, 2}),
                                      ResultsScreen(3, {0, 0, 3})}));
    IndexedPicture first = Snapshot("round-001.png");
    ASSERT_EQ(first.width, 640);
    ExpectColumn(first, 80, 444, 4, 2);   // out in frame 440
    ExpectColumn(first, 512, 445, 4, 3);  // out in frame 441
    ExpectColumn(first, 336, 446, 5, 4);  // the winner
    EXPECT_EQ(first.At(336, 4), 15);
    ExpectLabel(first, 2, 139, 463);
    ExpectLabel(first, 3, 278, 463);
    EXPECT_EQ(first.Count(5), 0);
    // Every round starts with everyone riding again: the pictures are the same.
    for (const char* name : {"round-002.png", "round-003.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Snapshot(name).pixels == first.pixels);
    }
}

TEST_F(Kormivex, FourPlayersPlayerFourWins) {
    WriteSettings();
    HeadlessRun run = Run("'4' enter wait 3000 space wait 3000 space");
    EXPECT_EQ(run.status, HeadlessMachine::kScriptSpentStatus);
    EXPECT_EQ(WaitedScreens(run),
              (std::vector<std::vector<std::string>>{ResultsScreen(4, {0, 0, 0, 1}),
                                                     ResultsScreen(4, {0, 0, 0, 2})}));
    IndexedPicture first = Snapshot("round-001.png");
    ASSERT_EQ(first.width, 640);
    ExpectColumn(first, 80, 444, 4, 2);
    ExpectColumn(first, 512, 445, 4, 3);
    ExpectColumn(first, 425, 446, 4, 4);
    ExpectColumn(first, 275, 447, 5, 5);
    EXPECT_EQ(first.At(275, 4), 15);
    ExpectLabel(first, 2, 139, 463);
    ExpectLabel(first, 3, 278, 463);
    ExpectLabel(first, 4, 417, 463);
    EXPECT_EQ(Snapshot("round-002.png").pixels, first.pixels);
}

TEST_F(Kormivex, TeamModeScoresForTheTeamOfTheLastRider) {
    WriteSettings();
    // Round 1 nobody steers: player 4 wins for team 2. Round 2: players 3 and 4 turn left at
    // once (the first two looks of frame 1) and ride into the left border at x 4, player 3
    // in frame 421 and player 4 in frame 271; player 2 is then the last: team 1.
    HeadlessRun run = Run("'5' enter wait 3000 space '4' 'f' wait 3000 space");
    EXPECT_EQ(run.status, HeadlessMachine::kScriptSpentStatus);
    EXPECT_EQ(WaitedScreens(run), (std::vector<std::vector<std::string>>{
                                      TeamResultsScreen(2, 0, 1), TeamResultsScreen(1, 1, 1)}));
    IndexedPicture second = Snapshot("round-002.png");
    ASSERT_EQ(second.width, 640);
    for (int x = 4; x <= 275; ++x) ASSERT_EQ(second.At(x, 447), 5) << "x " << x;
    for (int x = 4; x <= 425; ++x) ASSERT_EQ(second.At(x, 446), 4) << "x " << x;
    ExpectLabel(second, 5, 556, 463);
    ExpectLabel(second, 4, 417, 463);
    ExpectLabel(second, 2, 139, 463);
    ExpectColumn(second, 512, 445, 5, 3);
}

}  // namespace
