// Whole kxcfg runs on the headless machine, each in a fresh directory: the screens it shows,
// the bytes of the kormivex.cfg it leaves and its exit status.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor.h"
#include "tests/support/headless_run.h"
#include "tests/support/kxcfg_screens.h"

namespace {

using KeyList = std::array<uint8_t, 16>;  // player 1 Up, Right, Down, Left, then player 2...

// These ten rows stand above the mode prompt, which therefore lands on row 11; the tests below
// count on that for their cursor positions.
const std::vector<std::string> kModeScreen = {
    "Escolha o modo gráfico:",
    "",
    "",
    "1-EGA  (640x350)",
    "2-VGA  (640x480)",
    "3-SVGA (800x600) - ATENCÄO! Necessita de uma placa SVGA de",
    "                   pelo menos 512k e de um driver VESA instalado.",
    "",
    "",
    "",
};
constexpr const char* kModePrompt = "Escolha (1-3):";

// Indexed by direction in the order Up, Right, Down, Left, the same order in which a player's four
// keys lie in a KeyList.
const char* const kKeyPrompts[] = {
    "Carregue na tecla para CIMA",
    "Carregue na tecla para a DIREITA",
    "Carregue na tecla para BAIXO",
    "Carregue na tecla para a ESQUERDA",
};

constexpr const char* kNumberError = "Runtime error 106 at number input.\n";
// 43,200,000,000 microseconds do not fit in 32 bits, so the product has to start from an unsigned
// long long.
constexpr uint64_t kNoonUs = 12ull * 3600 * 1000000;  // where the headless clock starts

// `top` followed by `more` lines, then empty rows down to row 25.
std::vector<std::string> Screen(std::vector<std::string> top,
                                const std::vector<std::string>& more = {}) {
    // `top` is a copy, so shared screens such as kMenu stay as they are while the prompt rows are
    // added.
    top.insert(top.end(), more.begin(), more.end());
    top.resize(TextScreen::kRows);
    return top;
}

// Row and column count from 1 here, while Row() and the cursor of a TextScreen count from 0: the
// menu prompt is on row 17 in a heading and on row 16 there.
std::string Heading(int number, const std::string& what, int row, int column) {
    return "=== screen " + std::to_string(number) + ": " + what + ", cursor " +
           std::to_string(row) + "," + std::to_string(column) + " ===";
}

KeyList Keys(std::string_view sixteen) {
    KeyList keys{};
    // at() throws if fewer than sixteen characters are given; further ones are ignored. Keys that
    // include a zero byte must come as a string with an explicit length, since a plain literal
    // would end at it.
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint8_t>(sixteen.at(i));
    return keys;
}

// `keys` with player `player`'s four replaced.
KeyList WithPlayer(KeyList keys, int player, std::array<uint8_t, 4> four) {
    // Players count from 1, so player 2 owns the places 4 to 7 and player 4 the places 12 to 15.
    for (int i = 0; i < 4; ++i) keys[4 * (player - 1) + i] = four[i];
    return keys;
}

const KeyList kNoKeys{};
// All sixteen keys differ, so a key written to another player's or direction's place changes the
// file's bytes.
const KeyList kFileKeys = Keys("wdsaikjl8645WDSA");
// Built from kFileKeys when the program starts, so it has to stay below it: globals of one file
// are initialised in the order they are written.
const std::string kFile = SettingsFileBytes("vga", kFileKeys);

class Kxcfg : public ::testing::Test {
  protected:
    // Runs the program once and keeps its screens in records_, replacing those of the run before.
    // Tests that call RunHeadless themselves must parse the screens on their own before they look
    // at records_.
    HeadlessRun Run(std::string_view script) {
        HeadlessRun run = RunHeadless(KxcfgMain, script);
        records_ = ParseScreenRecords(run.screens);
        return run;
    }
    // Loops call this at the start of each case to undo what the previous case may have saved.
    void GivenFile(std::string_view bytes) { WriteFileBytes(kSettingsFileName, bytes); }
    std::optional<std::string> File() const { return ReadFileBytes(kSettingsFileName); }

    TempDirGuard dir_;
    std::vector<RecordedScreen> records_;
};

TEST_F(Kxcfg, WithoutASettingsFileShowsTheMissingFileScreenAndWaits) {
    HeadlessRun run = Run("wait 1 '9' enter");
    EXPECT_EQ(run.status, 0);
    // One record comes from the `wait` and one from the exit.
    ASSERT_EQ(records_.size(), 2u);
    EXPECT_EQ(records_[0].heading, Heading(1, "wait", 5, 1));
    EXPECT_EQ(records_[0].rows, Screen(kMissingFileScreen));
    // The key that ended the wait was left for the menu's answer.
    EXPECT_EQ(records_[1].heading, Heading(2, "exit 0", 18, 1));
    EXPECT_EQ(records_[1].rows, Screen(kMenu, {std::string(kMenuPrompt) + "9"}));
    EXPECT_EQ(File(), std::nullopt);
}

TEST_F(Kxcfg, TheKeyThatLeavesTheMissingFileScreenStartsTheMenuAnswer) {
    HeadlessRun run = Run("'1' wait 1 enter 'a' 'b' 'c' 'd' '0' enter");
    EXPECT_EQ(run.status, 0);
    ASSERT_GE(records_.size(), 1u);
    // Column 20 is where the cursor stands after the prompt's 18 characters and the 1 that was
    // carried over.
    EXPECT_EQ(records_[0].heading, Heading(1, "wait", 17, 20));
    EXPECT_EQ(records_[0].rows, Screen(kMenu, {std::string(kMenuPrompt) + "1"}));
    EXPECT_EQ(File(), SettingsFileBytes("", WithPlayer(kNoKeys, 1, {'a', 'b', 'c', 'd'})));
}

TEST_F(Kxcfg, EnterLeavingTheMissingFileScreenMovesTheAnswerToTheNextLine) {
    HeadlessRun run = Run("enter wait 1 '9' enter");
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(records_.size(), 2u);
    EXPECT_EQ(records_[0].heading, Heading(1, "wait", 18, 1));
    EXPECT_EQ(records_[0].rows, Screen(kMenu, {kMenuPrompt}));
    // The blank line does not count as an answer: the input goes on in the row below, without a
    // second prompt, and takes the 9 there.
    EXPECT_EQ(records_[1].rows, Screen(kMenu, {kMenuPrompt, "9"}));
    EXPECT_EQ(File(), std::nullopt);
}

TEST_F(Kxcfg, OtherKeysLeavingTheMissingFileScreen) {
    struct Case {
        const char* key;
        const char* answerRow;  // once 0 is typed
    };
    const Case cases[] = {
        {"space", " 0"},  // shown as the answer's first character
        {"'7'", "70"},    // 70 is no menu answer: the prompt comes again
        {"esc", "0"},     // ignored by the answer input
        {"tab", "0"},    {"bksp", "0"}, {"up", "0"}, {"f1", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The case before has saved a settings file, and with one present the missing-file screen
        // would not appear.
        TempDirGuard fresh;
        // The second 0 is needed only by the '7' case, where the first one completes the answer
        // 70. In the other cases the first 0 already saves and ends the program.
        HeadlessRun run = RunHeadless(KxcfgMain, std::string(c.key) + " '0' enter '0' enter");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(Row(run.screen, 16), std::string(kMenuPrompt) + c.answerRow);
        EXPECT_EQ(ReadFileBytes(kSettingsFileName), SettingsFileBytes("", kNoKeys));
    }
}

TEST_F(Kxcfg, SavingAtOnceWithoutASettingsFileWritesTheFiftyByteFile) {
    HeadlessRun run = Run("'0' enter");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standardOutput, "");
    std::string expected = "\r\n";
    // Two bytes for the empty mode line and 16 times 3 for the keys make 50. The length 3 is
    // needed because the literal begins with a zero byte.
    for (int i = 0; i < 16; ++i) expected += std::string("\0\r\n", 3);
    EXPECT_EQ(File(), expected);
    // The screen is left as it was: the menu and the answer.
    ASSERT_FALSE(records_.empty());
    EXPECT_EQ(records_.back().heading, Heading(static_cast<int>(records_.size()), "exit 0", 18, 1));
    EXPECT_EQ(records_.back().rows, Screen(kMenu, {std::string(kMenuPrompt) + "0"}));
}

TEST_F(Kxcfg, WithASettingsFileGoesStraightToTheMenu) {
    GivenFile(kFile);
    HeadlessRun run = Run("wait 1 '9' enter");
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(records_.size(), 2u);
    EXPECT_EQ(records_[0].heading, Heading(1, "wait", 17, 19));
    EXPECT_EQ(records_[0].rows, Screen(kMenu, {kMenuPrompt}));
    EXPECT_EQ(File(), kFile);
}

TEST_F(Kxcfg, AnAnswerThatIsNoMenuChoiceWritesOnlyThePromptAgain) {
    // 65542 is 65536 + 6 and so counts as 6, which is no choice; 32767 and -32768 are the ends of
    // the signed 16-bit range.
    for (const char* answer : {"6", "7", "8", "10", "-1", "65542", "32767", "-32768"}) {
        SCOPED_TRACE(answer);
        GivenFile(kFile);
        HeadlessRun run = Run("'" + std::string(answer) + "' enter wait 1 '9' enter");
        EXPECT_EQ(run.status, 0);
        ASSERT_EQ(records_.size(), 2u);
        EXPECT_EQ(records_[0].heading, Heading(1, "wait", 18, 19));
        EXPECT_EQ(records_[0].rows,
                  Screen(kMenu, {std::string(kMenuPrompt) + answer, kMenuPrompt}));
        EXPECT_EQ(File(), kFile);
    }
}

// Ctrl-F at the prompt brings back the answer 7 whatever was typed and erased before it.
TEST_F(Kxcfg, CtrlFAfterAnEraseBringsBackTheLastAnswerEntered) {
    const std::string answered = std::string(kMenuPrompt) + "7";
    for (const char* erased : {"'x' bksp", "'1234' bksp bksp bksp bksp"}) {
        SCOPED_TRACE(erased);
        GivenFile(kFile);
        // The unquoted 6 is the code of Ctrl-F. The first 7 brings the prompt again; the recalled
        // 7 does so once more, which makes three prompt rows.
        EXPECT_EQ(Run("'7' enter " + std::string(erased) + " 6 enter wait 1 '9' enter").status, 0);
        ASSERT_FALSE(records_.empty());
        EXPECT_EQ(records_[0].rows, Screen(kMenu, {answered, answered, kMenuPrompt}));
    }
}

TEST_F(Kxcfg, AnswersOneToFourCaptureThatPlayersKeys) {
    for (int player = 1; player <= 4; ++player) {
        SCOPED_TRACE(player);
        GivenFile(kFile);
        HeadlessRun run = Run("'" + std::to_string(player) + "' enter 'U' 'R' 'D' 'L' '0' enter");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(File(),
                  SettingsFileBytes("vga", WithPlayer(kFileKeys, player, {'U', 'R', 'D', 'L'})));
    }
}

TEST_F(Kxcfg, EveryKeyIsTakenAsASteeringKey) {
    GivenFile(kFile);
    // Keys that edit or end a line at the menu are plain bytes here: Enter 13, Esc 27, Backspace
    // 8, Tab 9. The unquoted 3 is the code of Ctrl-C and is stored too, unlike `break`, which ends
    // the program.
    HeadlessRun run =
        Run("'3' enter enter esc space 3 "
            "'4' enter bksp tab 'a' 'A' "
            "'0' enter");
    EXPECT_EQ(run.status, 0);
    KeyList keys = WithPlayer(kFileKeys, 3, {13, 27, 32, 3});
    keys = WithPlayer(keys, 4, {8, 9, 'a', 'A'});
    EXPECT_EQ(File(), SettingsFileBytes("vga", keys));
}

TEST_F(Kxcfg, TheKeyScreensAskForEachDirectionInTurn) {
    GivenFile(kFile);
    HeadlessRun run = Run("'2' enter wait 1 'a' wait 1 'b' wait 1 'c' wait 1 'd' wait 1 '9' enter");
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(records_.size(), 6u);
    for (int direction = 0; direction < 4; ++direction) {
        SCOPED_TRACE(kKeyPrompts[direction]);
        EXPECT_EQ(records_[direction].heading, Heading(direction + 1, "wait", 2, 1));
        EXPECT_EQ(records_[direction].rows, Screen({kKeyPrompts[direction]}));
    }
    EXPECT_EQ(records_[4].rows, Screen(kMenu, {kMenuPrompt}));  // drawn again afresh
    // Each key screen and the return to the menu pause 200 ms; nothing else moves the clock.
    EXPECT_EQ(run.clockUs - kNoonUs, 5 * 200'000u);
    EXPECT_EQ(File(), kFile);  // 9: the keys captured are dropped
}

TEST_F(Kxcfg, AnExtendedKeyFillsTwoDirections) {
    GivenFile(kFile);
    // The arrow arrives as two bytes, 0 and 72, which fill Up and Right; only x and y are then
    // needed to complete the player.
    HeadlessRun run = Run("'2' enter up wait 1 'x' 'y' '0' enter");
    EXPECT_EQ(run.status, 0);
    ASSERT_GE(records_.size(), 1u);
    EXPECT_EQ(records_[0].rows, Screen({kKeyPrompts[2]}));  // the next wait is for Down
    EXPECT_EQ(File(), SettingsFileBytes("vga", WithPlayer(kFileKeys, 2, {0, 72, 'x', 'y'})));
}

TEST_F(Kxcfg, TheScanCodeOfAnExtendedKeyAtLeftIsDropped) {
    GivenFile(kFile);
    // Were the 75 ('K') of Left kept, it would start the answer "K2", or else become
    // player 2's Up key.
    HeadlessRun run = Run("'1' enter 'a' 'b' 'c' left '2' enter 'e' 'f' 'g' 'h' '0' enter");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standardOutput, "");
    // Only the arrow's first byte, 0, is stored as Left.
    KeyList keys = WithPlayer(kFileKeys, 1, {'a', 'b', 'c', 0});
    keys = WithPlayer(keys, 2, {'e', 'f', 'g', 'h'});
    EXPECT_EQ(File(), SettingsFileBytes("vga", keys));
}

TEST_F(Kxcfg, AKeyTypedBeforeTheMissingFileScreenEndsItsWaitAtOnce) {
    // The last argument holds keys that are already waiting when the program starts, before the
    // script supplies its own.
    HeadlessRun run = RunHeadless(KxcfgMain, "wait 1 enter 'a' 'b' 'c' 'd' '0' enter", {}, "1");
    records_ = ParseScreenRecords(run.screens);
    EXPECT_EQ(run.status, 0);
    ASSERT_GE(records_.size(), 1u);
    // The first wait is at the menu, with the key typed ahead as the answer's start.
    EXPECT_EQ(records_[0].rows, Screen(kMenu, {std::string(kMenuPrompt) + "1"}));
    EXPECT_EQ(File(), SettingsFileBytes("", WithPlayer(kNoKeys, 1, {'a', 'b', 'c', 'd'})));
}

TEST_F(Kxcfg, KeysTypedAheadAreTakenByTheNextKeyScreensWithoutAWait) {
    GivenFile(kFile);
    // Of the keys typed ahead, 2 and Enter answer the menu, and w and x fill Up and Right, so Down
    // is the first screen that has to wait.
    HeadlessRun run = RunHeadless(KxcfgMain, "wait 1 'y' 'z' '0' enter", {}, "2\rwx");
    records_ = ParseScreenRecords(run.screens);
    EXPECT_EQ(run.status, 0);
    ASSERT_GE(records_.size(), 1u);
    EXPECT_EQ(records_[0].rows, Screen({kKeyPrompts[2]}));  // the first screen that waits
    EXPECT_EQ(File(), SettingsFileBytes("vga", WithPlayer(kFileKeys, 2, {'w', 'x', 'y', 'z'})));
}

TEST_F(Kxcfg, TheModeScreenOffersThreeModes) {
    GivenFile(kFile);
    HeadlessRun run = Run("'5' enter wait 1 '2' enter wait 1 '0' enter");
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(records_.size(), 3u);
    EXPECT_EQ(records_[0].heading, Heading(1, "wait", 11, 15));
    EXPECT_EQ(records_[0].rows, Screen(kModeScreen, {kModePrompt}));
    EXPECT_EQ(records_[1].rows, Screen(kMenu, {kMenuPrompt}));
    EXPECT_EQ(File(), SettingsFileBytes("vga", kFileKeys));
}

TEST_F(Kxcfg, TheModeAnswerStoresItsModeText) {
    struct Case {
        const char* answer;
        const char* modeName;
    };
    // 65537 is 65536 + 1 and counts as 1. In " 3 1" the leading blank is skipped and only the
    // first word is used.
    const Case cases[] = {
        {"1", "ega"}, {"2", "vga"}, {"3", "800"}, {"65537", "ega"}, {" 3 1", "800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The file starts with a name that none of the answers stores, so even "vga" is seen to be
        // written and not merely left in place.
        GivenFile(SettingsFileBytes("no such mode", kFileKeys));
        HeadlessRun run = Run("'5' enter '" + std::string(c.answer) + "' enter '0' enter");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(File(), SettingsFileBytes(c.modeName, kFileKeys));
    }
}

TEST_F(Kxcfg, AModeAnswerOutOfRangeWritesOnlyThePromptAgain) {
    for (const char* answer : {"0", "4", "-1", "9"}) {
        SCOPED_TRACE(answer);
        GivenFile(kFile);
        // The 1 after the refused answer shows that the mode prompt is still the one being
        // answered: it stores "ega", which the 0 then saves.
        HeadlessRun run =
            Run("'5' enter '" + std::string(answer) + "' enter wait 1 '1' enter '0' enter");
        EXPECT_EQ(run.status, 0);
        ASSERT_GE(records_.size(), 1u);
        EXPECT_EQ(records_[0].heading, Heading(1, "wait", 12, 15));
        EXPECT_EQ(records_[0].rows,
                  Screen(kModeScreen, {std::string(kModePrompt) + answer, kModePrompt}));
        EXPECT_EQ(File(), SettingsFileBytes("ega", kFileKeys));
    }
}

TEST_F(Kxcfg, NineLeavesWithoutWriting) {
    // Both the keys and the mode are changed before the 9, so a write of either would show in the
    // file. Without a file, the first 1 also leaves the missing-file screen.
    const char* script = "'1' enter 'a' 'b' 'c' 'd' '5' enter '3' enter '9' enter";
    {
        SCOPED_TRACE("with a settings file");
        GivenFile(kFile);
        HeadlessRun run = Run(script);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_EQ(File(), kFile);
    }
    {
        SCOPED_TRACE("without one");
        TempDirGuard fresh;
        HeadlessRun run = Run(script);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(File(), std::nullopt);
        EXPECT_EQ(DirectoryNames("."), std::vector<std::string>{});
    }
}

TEST_F(Kxcfg, ZeroWritesBackWhatWasLoadedByteForByte) {
    const std::string file =
        SettingsFileBytes("800", Keys(std::string("\r\n\x1a\0 a\xff\x80zzzz1234", 16)));
    GivenFile(file);
    HeadlessRun run = Run("'0' enter");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(File(), file);
    EXPECT_EQ(DirectoryNames("."), std::vector<std::string>{kSettingsFileName});
}

TEST_F(Kxcfg, OnlyTheLow16BitsOfTheAnswerCount) {
    struct Case {
        const char* answer;
        bool saved;
    };
    // 65536 and $10000, the same number in hexadecimal, leave 0 in the low 16 bits and save. 65545
    // is 65536 + 9 and -65527 is -65536 + 9, so both act as 9 and leave unsaved.
    const Case cases[] = {{"65536", true}, {"$10000", true}, {"65545", false}, {"-65527", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TempDirGuard fresh;
        HeadlessRun run = Run("'" + std::string(c.answer) + "' enter");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(File().has_value(), c.saved);
    }
}

TEST_F(Kxcfg, TheAnswerIsTheFirstWordOfTheFirstLineThatHoldsOne) {
    // Every script must come out as 3. Words after the first are dropped with their line: were the
    // 9 of '3 9' kept, it would become a steering key in place of 'q'. Esc discards the 9 typed
    // before it, and a line of blanks is passed over.
    for (const char* answer : {"enter '3'", "'3  '", "'3 9'", "'  3'", "'+3'", "'$3'",
                               "'3' bksp '3'", "'9' esc '3'", "'   ' enter '3 0'"}) {
        SCOPED_TRACE(answer);
        GivenFile(kFile);
        HeadlessRun run = Run(std::string(answer) + " enter 'q' 'r' 's' 't' '0' enter");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(File(), SettingsFileBytes("vga", WithPlayer(kFileKeys, 3, {'q', 'r', 's', 't'})));
    }
}

TEST_F(Kxcfg, AnAnswerThatIsNoNumberEndsWithRunTimeError106AndSavesNothing) {
    // A leading digit does not save an answer: '9.' fails as a whole and does not leave as 9
    // would. The last script has already captured keys and a mode, which are lost with the error.
    for (const char* script : {"'a' enter", "'0x' enter", "'9.' enter", "'5' enter 'x' enter",
                               "'1' enter 'a' 'b' 'c' 'd' '5' enter '2' enter 'zero' enter"}) {
        SCOPED_TRACE(script);
        GivenFile(kFile);
        HeadlessRun run = Run(script);
        EXPECT_EQ(run.status, 106);
        EXPECT_EQ(run.standardOutput, kNumberError);
        EXPECT_EQ(File(), kFile);
    }
}

TEST_F(Kxcfg, TheBreakKeyEndsWithStatus255AndSavesNothing) {
    struct Case {
        const char* script;
        int row;  // where "^C" ends up
        const char* rowText;
    };
    // The last case types 0 without Enter, so the save has not begun when the break comes, and the
    // captured keys and mode are dropped.
    const Case cases[] = {
        {"'1' break", 16, "Escolha (1-5,9,0):1^C"},
        {"'1' enter 'a' break", 1, "^C"},
        {"'5' enter '2' break", 10, "Escolha (1-3):2^C"},
        {"'1' enter 'a' 'b' 'c' 'd' '5' enter '3' enter '0' break", 16, "Escolha (1-5,9,0):0^C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        GivenFile(kFile);
        HeadlessRun run = Run(c.script);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_EQ(File(), kFile);
        EXPECT_EQ(Row(run.screen, c.row), c.rowText);
        // After "^C" the cursor moves to the start of the next row; both positions count from 0.
        EXPECT_EQ(run.screen.CursorRow(), c.row + 1);
        EXPECT_EQ(run.screen.CursorColumn(), 0);
    }
}

TEST_F(Kxcfg, TheBreakKeyOnTheMissingFileScreenEndsTheProgram) {
    // The 0 and Enter after the break would save a file if the program still read them.
    HeadlessRun run = Run("break '0' enter");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(File(), std::nullopt);
    EXPECT_NE(run.screens.find("^C"), std::string::npos);
}

}  // namespace
