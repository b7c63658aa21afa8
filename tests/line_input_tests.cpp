// The console's integer line input (Dos::ReadInt) over a headless machine: the line editing
// with its echo, and the rules by which the first word of a line is read as a number.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/integer_word.h"
#include "tests/support/headless_run.h"

namespace {

constexpr const char* kNumberError = "Runtime error 106 at number input.\n";

struct Reading {
    std::vector<int16_t> values;
    HeadlessRun run;
};

// Writes "P:" and then reads `count` numbers with the keys of `script`.
Reading ReadInts(const std::string& script, int count = 1) {
    Reading reading;
    reading.run = RunHeadless(
        [&](Dos& dos) {
            dos.Write("P:");
            for (int i = 0; i < count; ++i) reading.values.push_back(dos.ReadInt());
        },
        script);
    return reading;
}

// The key script that types `text` and then Enter.
std::string Typed(const std::string& text) { return "'" + text + "' enter "; }

struct WordCase {
    std::string typed;
    std::optional<int16_t> value;  // none: run-time error 106
};

TEST(IntegerLineInput, ReadsTheFirstWordAsANumber) {
    const WordCase cases[] = {
        {"7", 7},
        {"7 x", 7},
        {"  12   ", 12},
        {"0", 0},
        {"-0", 0},
        {"+5", 5},
        {"-1", -1},
        {"007", 7},
        {"$A", 10},
        {"$a", 10},
        {"$ff", 255},
        {"-$10", -16},
        {"+$7FFF", 32767},
        {"32767", 32767},
        {"32768", -32768},
        {"65535", -1},
        {"65536", 0},
        {"65538", 2},
        {"65545", 9},
        {"-65535", 1},
        {"$FFFFFFFF", -1},
        {"$0FFFFFFFF", -1},
        {"4294967295", -1},
        {"-4294967295", 1},
        {"$12345678", 0x5678},
        // The word is at most 32 bytes; what follows it on the line is skipped.
        {std::string(32, '0') + "7", 0},
        {std::string(31, '0') + "7", 7},
        {"x7", std::nullopt},
        {"7x", std::nullopt},
        {"x", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"+$", std::nullopt},
        {"$G", std::nullopt},
        {"$-1", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"1-", std::nullopt},
        {"1.5", std::nullopt},
        {"1,5", std::nullopt},
        {"4294967296", std::nullopt},
        {"-4294967296", std::nullopt},
        {"$100000000", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"\xE9", std::nullopt},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE("typed '" + c.typed + "'");
        Reading reading = ReadInts(Typed(c.typed));
        if (c.value) {
            EXPECT_EQ(reading.run.status, 0);
            EXPECT_EQ(reading.run.standardOutput, "");
            EXPECT_EQ(reading.values, std::vector<int16_t>{*c.value});
        } else {
            EXPECT_EQ(reading.run.status, 106);
            EXPECT_EQ(reading.run.standardOutput, kNumberError);
            EXPECT_TRUE(reading.values.empty());
        }
    }
}

// The word rule on its own, for the words no typed line can hold whole.
TEST(IntegerWord, AWordMadeOnlyOfASignOrOfNothingIsNoNumber) {
    for (const char* word : {"", "+", "-", "$", "-$"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(ParseIntegerWord(word), std::nullopt);
    }
}

TEST(IntegerLineInput, SkipsTheRestOfTheLine) {
    Reading reading = ReadInts(Typed("7 8 9") + Typed("5"), 2);
    EXPECT_EQ(reading.values, (std::vector<int16_t>{7, 5}));
}

TEST(IntegerLineInput, AnEmptyOrBlankReplyMovesToTheNextLineWithNoNewPrompt) {
    Reading reading = ReadInts("enter '   ' enter '5' enter");
    EXPECT_EQ(reading.values, std::vector<int16_t>{5});
    EXPECT_EQ(Row(reading.run.screen, 0), "P:");
    EXPECT_EQ(Row(reading.run.screen, 1), "");
    EXPECT_EQ(Row(reading.run.screen, 2), "5");
    EXPECT_EQ(reading.run.screen.CursorRow(), 3);
    EXPECT_EQ(reading.run.screen.CursorColumn(), 0);
}

TEST(IntegerLineInput, TheLineIsEchoedAndEnterEndsItWithALineEnd) {
    Reading reading = ReadInts("'-42' wait 1 enter");
    EXPECT_EQ(reading.values, std::vector<int16_t>{-42});
    EXPECT_NE(reading.run.screens.find("=== screen 1: wait, cursor 1,6 ===\nP:-42\n"),
              std::string::npos)
        << reading.run.screens;
    EXPECT_EQ(reading.run.screen.CursorRow(), 1);
    EXPECT_EQ(reading.run.screen.CursorColumn(), 0);
}

TEST(IntegerLineInput, LineEditingKeys) {
    struct Case {
        const char* what;
        const char* script;
        int16_t value;
        const char* shown;  // row 0 once the line is done
    };
    const Case cases[] = {
        {"Backspace erases a byte", "'12' bksp '3' enter", 13, "P:13"},
        {"Ctrl-S erases a byte", "'12' 19 '3' enter", 13, "P:13"},
        {"Backspace on an empty line does nothing", "bksp bksp '5' enter", 5, "P:5"},
        {"Backspace down to nothing", "'12' bksp bksp bksp '4' enter", 4, "P:4"},
        {"Esc erases the line", "'123' esc '4' enter", 4, "P:4"},
        {"Ctrl-A erases the line", "'123' 1 '4' enter", 4, "P:4"},
        {"Esc on an empty line does nothing", "esc '4' enter", 4, "P:4"},
        {"Tab is ignored", "'1' tab '2' enter", 12, "P:12"},
        {"Ctrl-C is ignored", "'1' 3 '2' enter", 12, "P:12"},
        {"other control keys are ignored", "'1' 2 5 10 11 12 14 31 '2' enter", 12, "P:12"},
        {"keys without a character code are ignored", "'1' left up f1 x83 '2' enter", 12, "P:12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reading reading = ReadInts(c.script);
        EXPECT_EQ(reading.run.status, 0);
        EXPECT_EQ(reading.values, std::vector<int16_t>{c.value});
        EXPECT_EQ(Row(reading.run.screen, 0), c.shown);
        EXPECT_EQ(Row(reading.run.screen, 1), "");
    }
}

TEST(IntegerLineInput, ALineHoldsAtMost126Bytes) {
    // 125 blanks and "7" fill the line; the "8" typed after them is not taken.
    Reading reading = ReadInts("'" + std::string(125, ' ') + "78' enter");
    EXPECT_EQ(reading.values, std::vector<int16_t>{7});
    // "P:" and 125 blanks put the 7 in column 48 of the second row; nothing follows it.
    EXPECT_EQ(Row(reading.run.screen, 1), std::string(47, ' ') + "7");
    EXPECT_EQ(Row(reading.run.screen, 2), "");

    // A full line can still be edited.
    reading = ReadInts("'" + std::string(125, ' ') + "78' bksp '9' enter");
    EXPECT_EQ(reading.values, std::vector<int16_t>{9});
}

TEST(IntegerLineInput, CtrlDAndCtrlFBringBackThePreviousLine) {
    struct Case {
        const char* what;
        const char* first;   // the line read before
        const char* second;  // the keys of the next line
        int16_t value;
        const char* shown;  // how the next line is shown
    };
    const Case cases[] = {
        {"Ctrl-F: all of it", "123", "6 enter", 123, "123"},
        {"Ctrl-D: one byte each", "123", "4 4 enter", 12, "12"},
        {"Ctrl-F after typed bytes: the rest, position by position", "1234", "'45' 6 enter", 4534,
         "4534"},
        {"Ctrl-F brings back what followed the number", "1 -2", "6 enter", 1, "1 -2"},
        {"Ctrl-D after Ctrl-F: nothing more", "12", "6 4 4 '5' enter", 125, "125"},
        {"Ctrl-D past the end: nothing", "7", "4 4 4 '5' enter", 75, "75"},
        // What is typed and erased in the new line leaves the previous one as it was.
        {"Ctrl-F after a byte typed and erased", "7", "'x' bksp 6 enter", 7, "7"},
        {"Ctrl-F after four bytes typed and erased", "7", "'1234' bksp bksp bksp bksp 6 enter", 7,
         "7"},
        {"Ctrl-D after a byte typed and erased", "56", "'9' bksp 4 enter", 5, "5"},
        {"Ctrl-F after Esc", "123", "'99' esc 6 enter", 123, "123"},
        {"Ctrl-F over a byte typed in its place", "123", "'9' 6 enter", 923, "923"},
        {"Ctrl-F, all erased, Ctrl-F again", "12", "6 bksp bksp 6 enter", 12, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reading reading = ReadInts(Typed(c.first) + " " + c.second, 2);
        ASSERT_EQ(reading.run.status, 0);
        ASSERT_EQ(reading.values.size(), 2u);
        EXPECT_EQ(reading.values[1], c.value);
        EXPECT_EQ(Row(reading.run.screen, 1), c.shown);
    }
}

TEST(IntegerLineInput, CtrlFBringsBackTheLastLineEnteredNotAnOlderOne) {
    // The third line: Ctrl-F gives "4", and nothing of the longer "123" before it.
    Reading reading = ReadInts(Typed("123") + Typed("4") + "6 '5' enter", 3);
    EXPECT_EQ(reading.values, (std::vector<int16_t>{123, 4, 45}));
    EXPECT_EQ(Row(reading.run.screen, 2), "45");
}

TEST(IntegerLineInput, CtrlDAndCtrlFBringBackNothingBeforeTheFirstLine) {
    Reading reading = ReadInts("6 4 '8' enter");
    EXPECT_EQ(reading.values, std::vector<int16_t>{8});
    EXPECT_EQ(Row(reading.run.screen, 0), "P:8");
}

TEST(IntegerLineInput, DropsAScanCodeHeldBackByReadKey) {
    std::vector<int> bytes;
    HeadlessRun run = RunHeadless(
        [&](Dos& dos) {
            bytes.push_back(dos.ReadKey());  // the 0 of the Up key
            bytes.push_back(dos.KeyPressed());
            bytes.push_back(dos.ReadInt());
            bytes.push_back(dos.ReadKey());
        },
        "up '5' enter 'z'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(bytes, (std::vector<int>{0, true, 5, 'z'}));
    EXPECT_EQ(Row(run.screen, 0), "5");  // 72 is 'H'; it must not be typed either
}

TEST(IntegerLineInput, BreakWhileTypingEndsTheProgram) {
    Reading reading = ReadInts("'12' break '3' enter");
    EXPECT_EQ(reading.run.status, 255);
    EXPECT_TRUE(reading.values.empty());
    EXPECT_EQ(Row(reading.run.screen, 0), "P:12^C");
    EXPECT_EQ(reading.run.screen.CursorRow(), 1);
    EXPECT_EQ(reading.run.screen.CursorColumn(), 0);
    EXPECT_EQ(reading.run.standardOutput, "");
}

}  // namespace
