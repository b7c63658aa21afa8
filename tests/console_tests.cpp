// The DOS text console: 80x25 cells in light grey on black, ClrScr, writing with wrap and
// scroll, numbers in decimal, CR LF line ends, and the run-time error report.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "dos/dos.h"
#include "dos/program.h"
#include "tests/support/type_ahead_machine.h"

namespace {

// The characters of one row, trailing blanks removed.
std::string RowText(const TextScreen& screen, int row) {
    std::string text;
    for (int column = 0; column < TextScreen::kColumns; ++column)
        text += static_cast<char>(screen.At(row, column).ch);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

class Console : public ::testing::Test {
  protected:
    const TextScreen& Screen() const { return machine_.video.text; }

    TypeAheadMachine machine_;
    std::ostringstream standardOutput_;
    Dos dos_{machine_, standardOutput_};
};

TEST_F(Console, StartsAsABlankEightyByTwentyFiveScreenInLightGrey) {
    dos_.Write("x");
    EXPECT_EQ(Screen().At(0, 0), (TextCell{'x', 7}));
    EXPECT_EQ(Screen().At(24, 79), (TextCell{' ', 7}));
}

TEST_F(Console, ClrScrBlanksTheScreenAndHomesTheCursor) {
    for (int i = 0; i < 30; ++i) dos_.WriteLn("line ", i);
    dos_.Write("tail");
    dos_.ClrScr();
    for (int row = 0; row < TextScreen::kRows; ++row)
        for (int column = 0; column < TextScreen::kColumns; ++column)
            ASSERT_EQ(Screen().At(row, column), (TextCell{' ', 7})) << row << "," << column;
    EXPECT_EQ(Screen().CursorRow(), 0);
    EXPECT_EQ(Screen().CursorColumn(), 0);
    dos_.Write("A");
    EXPECT_EQ(Screen().At(0, 0).ch, 'A');
}

TEST_F(Console, LineEndIsCarriageReturnAndLineFeed) {
    dos_.WriteLn("ab", "cd");
    EXPECT_EQ(RowText(Screen(), 0), "abcd");
    EXPECT_EQ(Screen().CursorRow(), 1);
    EXPECT_EQ(Screen().CursorColumn(), 0);

    dos_.Write("xyz\r");  // CR alone goes back to the start of the line
    dos_.Write("Q");
    EXPECT_EQ(RowText(Screen(), 1), "Qyz");
    dos_.Write("\n");  // LF alone goes down, keeping the column
    EXPECT_EQ(Screen().CursorRow(), 2);
    EXPECT_EQ(Screen().CursorColumn(), 1);
}

TEST_F(Console, WritesWrapAtColumnEighty) {
    dos_.Write(std::string(79, '-'));
    EXPECT_EQ(Screen().CursorColumn(), 79);
    dos_.Write("+*");
    EXPECT_EQ(Screen().At(0, 79).ch, '+');
    EXPECT_EQ(Screen().At(1, 0).ch, '*');
    EXPECT_EQ(Screen().CursorRow(), 1);
    EXPECT_EQ(Screen().CursorColumn(), 1);
}

TEST_F(Console, TheScreenScrollsAtTheBottom) {
    for (int i = 1; i <= 26; ++i) dos_.WriteLn("L", i);
    // Lines 1 and 2 have gone off the top; the last row is the blank one the cursor is on.
    EXPECT_EQ(RowText(Screen(), 0), "L3");
    EXPECT_EQ(RowText(Screen(), 23), "L26");
    EXPECT_EQ(RowText(Screen(), 24), "");
    EXPECT_EQ(Screen().CursorRow(), 24);
    EXPECT_EQ(Screen().At(24, 0), (TextCell{' ', 7}));
}

TEST_F(Console, FillingTheLastRowScrollsTheScreen) {
    dos_.Write("top");
    for (int i = 0; i < 24; ++i) dos_.WriteLn();
    dos_.Write(std::string(80, '#'));
    EXPECT_EQ(RowText(Screen(), 23), std::string(80, '#'));
    EXPECT_EQ(RowText(Screen(), 24), "");
    EXPECT_EQ(RowText(Screen(), 0), "");  // "top" went off the screen
    EXPECT_EQ(Screen().CursorRow(), 24);
    EXPECT_EQ(Screen().CursorColumn(), 0);
}

TEST_F(Console, IntegersAreWrittenInDecimalWithAMinusWhenNegative) {
    struct Case {
        const char* what;
        void (*write)(Dos&);
        const char* shown;
    };
    const Case cases[] = {
        {"0", [](Dos& d) { d.Write(0); }, "0"},
        {"7", [](Dos& d) { d.Write(int16_t{7}); }, "7"},
        {"-1", [](Dos& d) { d.Write(int16_t{-1}); }, "-1"},
        {"-32768", [](Dos& d) { d.Write(int16_t{-32768}); }, "-32768"},
        {"32767", [](Dos& d) { d.Write(int16_t{32767}); }, "32767"},
        {"65535 as a word", [](Dos& d) { d.Write(uint16_t{65535}); }, "65535"},
        {"long", [](Dos& d) { d.Write(int32_t{-2147483647 - 1}); }, "-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dos_.ClrScr();
        c.write(dos_);
        EXPECT_EQ(RowText(Screen(), 0), c.shown);
        EXPECT_EQ(Screen().CursorColumn(), static_cast<int>(std::string(c.shown).size()));
    }
}

TEST_F(Console, WriteCharShowsTheGlyphOfAnyByte) {
    dos_.WriteChar(0x84);  // ä
    dos_.WriteChar('A');
    dos_.WriteChar(1);  // a control byte without a meaning of its own shows its glyph
    EXPECT_EQ(Screen().At(0, 0).ch, 0x84);
    EXPECT_EQ(Screen().At(0, 1).ch, 'A');
    EXPECT_EQ(Screen().At(0, 2).ch, 1);
    EXPECT_EQ(Screen().CursorColumn(), 3);
}

// "Runtime error " + the number in three digits + " at " + a location + "." on standard
// output; the number is the exit status. The screen is left alone.
TEST(RunTimeError, IsReportedOnStandardOutputAndEndsWithItsNumber) {
    struct Case {
        int code;
        const char* report;
    };
    const Case cases[] = {
        {106, "Runtime error 106 at number input.\n"},
        {5, "Runtime error 005 at number input.\n"},
        {2, "Runtime error 002 at number input.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TypeAheadMachine machine;
        std::ostringstream standardOutput;
        static int code;
        code = c.code;
        int status = RunProgram(machine, standardOutput, [](Dos& dos) {
            dos.Write("shown");
            dos.RunError(code, "number input");
        });
        EXPECT_EQ(status, c.code);
        EXPECT_EQ(standardOutput.str(), c.report);
        EXPECT_EQ(RowText(machine.video.text, 0), "shown");
    }
}

}  // namespace
