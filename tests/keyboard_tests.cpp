// The BIOS keyboard buffer and the console's keyboard calls on top of it: KeyPressed, ReadKey with
// extended keys, and the break key, which is noted at once and acted on later.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/program.h"
#include "pc/keyboard/keyboard.h"
#include "tests/support/type_ahead_machine.h"

namespace {

// Scan code 0 will do for these tests, as they follow keys by character only. The cast is needed
// because braces do not allow narrowing a `char` to a byte.
BiosKey Char(char c) { return BiosKey{static_cast<uint8_t>(c), 0}; }

// Fills the buffer with 'a' to 'o', 15 keys. A refused key must leave no trace: '!' is offered
// twice while the buffer is full and must not turn up in what is taken.
TEST(KeyboardBuffer, HoldsFifteenKeysInOrderAndDropsAKeyThatFindsItFull) {
    Keyboard keyboard;
    for (int i = 0; i < Keyboard::kCapacity; ++i)
        EXPECT_TRUE(keyboard.Push(Char(static_cast<char>('a' + i)))) << "key " << i;
    EXPECT_FALSE(keyboard.Push(Char('!')));

    ASSERT_EQ(keyboard.Take(), Char('a'));
    EXPECT_TRUE(keyboard.Push(Char('#')));  // one place free again
    EXPECT_FALSE(keyboard.Push(Char('!')));

    std::string taken;
    while (auto key = keyboard.Take()) taken += static_cast<char>(key->ch);
    // The 14 keys left after 'a' was taken, then '#', which went into the place that became free.
    EXPECT_EQ(taken, "bcdefghijklmno#");
    EXPECT_FALSE(keyboard.HasKey());
}

// Each round adds five keys and takes four. The most that wait at once is 9 left over and 5 new,
// 14 in all, so no key is refused while the 50 pushes go several times past the capacity.
TEST(KeyboardBuffer, KeepsTheOrderAcrossManyFillsAndEmptyings) {
    Keyboard keyboard;
    std::string typed, taken;
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 5; ++i) {  // one more key waits after each round
            // The letters run on from round to round, so neighbouring keys differ and a swapped or
            // lost key shows in the final string.
            char c = static_cast<char>('A' + (round * 5 + i) % 26);
            ASSERT_TRUE(keyboard.Push(Char(c)));
            typed += c;
        }
        for (int i = 0; i < 4; ++i) taken += static_cast<char>(keyboard.Take()->ch);
    }
    while (auto key = keyboard.Take()) taken += static_cast<char>(key->ch);
    EXPECT_EQ(taken, typed);
}

// The break flag and the zero word in the buffer are separate. Taking the word leaves the flag
// set, and only `TakeBreak` clears it, returning true once for one break.
TEST(KeyboardBuffer, BreakIsNotedAndLeavesAZeroWord) {
    Keyboard keyboard;
    keyboard.NoteBreak();
    EXPECT_TRUE(keyboard.BreakPending());
    EXPECT_TRUE(keyboard.HasKey());
    EXPECT_EQ(keyboard.Take(), (BiosKey{0, 0}));
    EXPECT_TRUE(keyboard.TakeBreak());
    EXPECT_FALSE(keyboard.TakeBreak());
    EXPECT_FALSE(keyboard.BreakPending());
}

// The console's keyboard calls over a buffer the test fills itself.
class ConsoleKeyboard : public ::testing::Test {
  protected:
    TypeAheadMachine machine_;
    std::ostringstream standardOutput_;
    // Must stay below the machine and the stream: members are built in the order they are
    // declared, and this one is built from both.
    Dos dos_{machine_, standardOutput_};
};

TEST_F(ConsoleKeyboard, KeyPressedNeverWaitsAndNeverTakesAKey) {
    EXPECT_FALSE(dos_.KeyPressed());
    EXPECT_FALSE(dos_.KeyPressed());
    // Counts the two looks above. The looks further down find a key, except the last, which comes
    // after this check.
    EXPECT_EQ(machine_.idleChecks, 2);  // each empty look is reported to the machine

    machine_.Type("q");
    EXPECT_TRUE(dos_.KeyPressed());
    EXPECT_TRUE(dos_.KeyPressed());
    EXPECT_EQ(dos_.ReadKey(), 'q');
    EXPECT_FALSE(dos_.KeyPressed());
}

// A key with a character takes one `ReadKey`, a key with character 0 takes two: Up is read as 0
// and then 72.
TEST_F(ConsoleKeyboard, ReadKeyGivesCharacterCodesOrZeroThenTheScanCode) {
    struct Case {
        const char* what;
        BiosKey key;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"letter", {'a', 30}, {'a'}}, {"capital", {'A', 30}, {'A'}},
        {"Enter", {13, 28}, {13}},    {"Esc", {27, 1}, {27}},
        {"Space", {32, 57}, {32}},    {"Ctrl-C is an ordinary key", {3, 46}, {3}},
        {"Up", {0, 72}, {0, 72}},     {"Down", {0, 80}, {0, 80}},
        {"Left", {0, 75}, {0, 75}},   {"Right", {0, 77}, {0, 77}},
        {"F10", {0, 68}, {0, 68}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machine_.keyboard.Push(c.key);
        for (size_t i = 0; i < c.bytes.size(); ++i) {
            // Between the two bytes of an extended key the buffer is already empty, yet
            // `KeyPressed` must still say true, or a program that asks before each read would miss
            // the scan code.
            EXPECT_TRUE(dos_.KeyPressed()) << "before byte " << i;
            EXPECT_EQ(dos_.ReadKey(), c.bytes[i]) << "byte " << i;
        }
        EXPECT_FALSE(dos_.KeyPressed());
        EXPECT_FALSE(machine_.keyboard.HasKey());
    }
}

TEST_F(ConsoleKeyboard, TheHeldBackScanCodeComesBeforeKeysTypedAfterIt) {
    machine_.keyboard.Push({0, 72});
    machine_.Type("z");
    EXPECT_EQ(dos_.ReadKey(), 0);
    EXPECT_EQ(dos_.ReadKey(), 72);
    EXPECT_EQ(dos_.ReadKey(), 'z');
}

TEST_F(ConsoleKeyboard, ReadKeyWaitsForAKeyWhenTheBufferIsEmpty) {
    // This machine throws where a real one would wait, so the test can see the wait without
    // hanging.
    EXPECT_THROW(dos_.ReadKey(), NoKeyWaiting);
}

// Looking for a key must not end the program, even when asked twice. The blank screen shows that
// no "^C" was written.
TEST_F(ConsoleKeyboard, BreakIsSeenByKeyPressedButNotActedOnThere) {
    machine_.Type("ab");
    machine_.keyboard.NoteBreak();
    EXPECT_TRUE(dos_.KeyPressed());
    EXPECT_TRUE(dos_.KeyPressed());
    EXPECT_EQ(machine_.video.text.CursorColumn(), 0);  // nothing written
    EXPECT_EQ(machine_.video.text.At(0, 0).ch, ' ');
}

TEST_F(ConsoleKeyboard, BreakAloneIsSeenByKeyPressed) {
    machine_.keyboard.NoteBreak();
    EXPECT_TRUE(dos_.KeyPressed());
}

// Each place where the break key is acted on: the buffer is emptied, "^C" and a line end
// are written at the cursor, and the program ends with status 255.
TEST(BreakKey, IsActedOnAtTheNextReadKeyTextWriteOrLineInput) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*act)(Dos&);
    };
    const Case cases[] = {
        {"ReadKey", [](Dos& dos) { dos.ReadKey(); }},
        {"text", [](Dos& dos) { dos.Write("text"); }},
        {"line end", [](Dos& dos) { dos.WriteLn(); }},
        {"number", [](Dos& dos) { dos.Write(42); }},
        {"character", [](Dos& dos) { dos.WriteChar('*'); }},
        {"line input", [](Dos& dos) { dos.ReadInt(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TypeAheadMachine machine;
        std::ostringstream standardOutput;
        Dos dos(machine, standardOutput);
        // Written before the break is noted, so it goes through as usual and leaves the cursor in
        // column 2, where "^C" must then appear.
        dos.Write("P>");
        machine.Type("12");
        machine.keyboard.NoteBreak();
        // A key typed after the break must go too: the whole buffer is emptied, not just the keys
        // ahead of the break.
        machine.Type("3");

        try {
            c.act(dos);
            ADD_FAILURE() << "the program went on after the break key";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.status, 255);
        }
        const TextScreen& screen = machine.video.text;
        EXPECT_EQ(screen.At(0, 0).ch, 'P');
        EXPECT_EQ(screen.At(0, 1).ch, '>');
        EXPECT_EQ(screen.At(0, 2).ch, '^');
        EXPECT_EQ(screen.At(0, 3).ch, 'C');
        // The call's own output must not follow "^C": the break is acted on before any of it
        // reaches the screen.
        EXPECT_EQ(screen.At(0, 4).ch, ' ');
        EXPECT_EQ(screen.CursorRow(), 1);
        EXPECT_EQ(screen.CursorColumn(), 0);
        EXPECT_FALSE(machine.keyboard.HasKey());
        EXPECT_EQ(standardOutput.str(), "");
    }
}

TEST(BreakKey, CtrlCIsNoBreak) {
    TypeAheadMachine machine;
    std::ostringstream standardOutput;
    Dos dos(machine, standardOutput);
    // Ctrl+C arrives as character 3 with scan code 46 and sets no break flag, so it is read like
    // any other key and the later write does not end the program.
    machine.keyboard.Push({3, 46});
    EXPECT_EQ(dos.ReadKey(), 3);
    EXPECT_NO_THROW(dos.Write("still running"));
}

// A break noted but not yet acted on when the program ends is acted on then.
TEST(BreakKey, IsActedOnAtTheProgramsEnd) {
    struct Case {
        const char* what;
        ProgramBody body;
        // The status of the same body when no break is noted. It shows that the 255 in the second
        // run comes from the break alone.
        int statusWithoutBreak;
    };
    const Case cases[] = {
        {"body returns", [](Dos&) {}, 0},
        {"Exit(3)", [](Dos& dos) { dos.Exit(3); }, 3},
        {"body only looks", [](Dos& dos) { dos.KeyPressed(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Each run gets a machine of its own, so that the screen and buffer of the first
            // cannot affect the second.
            TypeAheadMachine machine;
            std::ostringstream out;
            EXPECT_EQ(RunProgram(machine, out, c.body), c.statusWithoutBreak);
            EXPECT_EQ(machine.video.text.At(0, 0).ch, ' ');
        }
        {
            TypeAheadMachine machine;
            std::ostringstream out;
            machine.keyboard.NoteBreak();
            // The break outranks the body's own ending: even `Exit(3)` must come out as 255.
            EXPECT_EQ(RunProgram(machine, out, c.body), 255);
            EXPECT_EQ(machine.video.text.At(0, 0).ch, '^');
            EXPECT_EQ(machine.video.text.At(0, 1).ch, 'C');
            EXPECT_FALSE(machine.keyboard.HasKey());
        }
    }
}

}  // namespace
