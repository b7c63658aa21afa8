// kxsim's command line: what each list of arguments asks for, and the first mistake in it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entries/kxsim/kxsim_command_line.h"

namespace {

using Action = KxsimCommandLine::Action;
using Program = KxsimCommandLine::Program;

// Feeds fixed lists of arguments straight to ParseKxsimCommandLine, starting no process, and
// compares the KxsimCommandLine it returns with what each row of a table expects. Two tables hold
// lists that must be accepted, one for the options of a local run and one for relays and rooms; a
// third holds lists that end in help or in a mistake, with the exact message. A last test looks
// for fixed pieces of the usage text. The three loops share Shown, which labels a failure with its
// arguments. The constant here is the start time expected when --clock is absent: 43,200,000,000
// microseconds, too many for 32 bits, hence the ull.
constexpr uint64_t kNoonUs = 12ull * 3600 * 1000000;

// What a run is asked to be: its program, paths, clock and graphics.
struct Asked {
    // Rows fill this struct by position, so the order of the fields matters: the three strings
    // stand side by side, and swapping two of them would still compile.
    Program program;
    std::string keys;
    std::string screens;
    std::string snapshots;
    // Microseconds since midnight. 01:02:03.04 is 3723 seconds and 4 hundredths, so 372304
    // hundredths of 10000 microseconds each: 3,723,040,000.
    uint64_t clockStartUs;
    // Zero is a value of its own here, accepted when given, and not a sign that the option was
    // left out.
    uint64_t clockStepUs;
    bool graphics;
};

// Puts each argument in quotes after a blank, so that an empty one still shows: --screens with an
// empty value reads '--screens' ''. An empty list gives an empty string.
std::string Shown(const std::vector<std::string_view>& args) {
    std::string shown;
    for (std::string_view arg : args) shown += " '" + std::string(arg) + "'";
    return shown;
}

TEST(KxsimCommandLine, TakesEachOptionAndTheProgram) {
    struct Case {
        // The views point into string literals, which live as long as the program, so they stay
        // valid however long a parsed line is kept.
        std::vector<std::string_view> args;
        Asked run;
    };
    constexpr Program kKxcfg = Program::Kxcfg;
    // The step expected in the rows that give no --clock-step-us.
    constexpr uint64_t kStep = 1000;
    // Options stand both before and after the program. The clock rows take both ends of the day:
    // 23:59:59.99 is hundredth 8,639,999, the last one. The largest step here has twelve digits;
    // one more microsecond is refused in the table of mistakes.
    const Case cases[] = {
        {{"kxcfg"}, {kKxcfg, "", "", "", kNoonUs, kStep, true}},
        {{"kormivex"}, {Program::Kormivex, "", "", "", kNoonUs, kStep, true}},
        {{"--keys", "k.txt", "--screens", "s.txt", "kormivex"},
         {Program::Kormivex, "k.txt", "s.txt", "", kNoonUs, kStep, true}},
        {{"kxcfg", "--snapshots", "shots", "--no-graphics"},
         {kKxcfg, "", "", "shots", kNoonUs, kStep, false}},
        {{"--clock", "00:00:00.00", "kxcfg"}, {kKxcfg, "", "", "", 0, kStep, true}},
        {{"--clock", "23:59:59.99", "kxcfg"},
         {kKxcfg, "", "", "", 8639999ull * 10000, kStep, true}},
        {{"--clock", "01:02:03.04", "--clock-step-us", "0", "kxcfg"},
         {kKxcfg, "", "", "", ((3600 + 2 * 60 + 3) * 100 + 4) * 10000ull, 0, true}},
        {{"--clock-step-us", "999999999999", "kxcfg"},
         {kKxcfg, "", "", "", kNoonUs, 999999999999, true}},
        // A value that looks like an option is still the value.
        {{"--keys", "--screens", "kxcfg"}, {kKxcfg, "--screens", "", "", kNoonUs, kStep, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.args));
        const KxsimCommandLine line = ParseKxsimCommandLine(c.args);
        // A refused line has no run to compare, so this ends the whole test at that row, and the
        // rows after it are not tried. The message printed is the parser's own reason.
        ASSERT_EQ(line.action, Action::Run) << line.mistake;
        EXPECT_EQ(line.program, c.run.program);
        EXPECT_EQ(line.keysPath, c.run.keys);
        EXPECT_EQ(line.screensPath, c.run.screens);
        // The paths of the keys and of the records are read from the line itself; the snapshot
        // folder, the clock and the graphics switch from its options.
        EXPECT_EQ(line.options.snapshotDir, c.run.snapshots);
        EXPECT_EQ(line.options.clockStartUs, c.run.clockStartUs);
        EXPECT_EQ(line.options.clockStepUs, c.run.clockStepUs);
        EXPECT_EQ(line.options.graphics, c.run.graphics);
    }
}

TEST(KxsimCommandLine, TakesARelayToHostAtOrARoomToJoin) {
    using Network = KxsimCommandLine::Network;
    struct Case {
        std::vector<std::string_view> args;
        Network network;
        // Host, port and whether the URL was wss. Without a port the rows expect 80 for ws and 443
        // for wss, and an IPv6 host loses its brackets: [::1] becomes ::1.
        RelayAddress relay;
        std::string roomCode;
        // Rows that leave this out expect 0, so they also check the value a line has without
        // --serve-ms. A row that names a player must write the 0 out, because the player comes
        // after it.
        uint64_t serveMs = 0;
        // 0 when no --player was given; a seat asked for is 2, 3 or 4.
        uint8_t player = 0;
    };
    const Case cases[] = {
        {{"--host", "ws://127.0.0.1:7777", "kormivex"},
         Network::Host,
         {"127.0.0.1", 7777, false},
         ""},
        {{"--host", "ws://relay.example.org/", "kormivex"},
         Network::Host,
         {"relay.example.org", 80, false},
         ""},
        {{"--host", "wss://relay.example.org", "kormivex"},
         Network::Host,
         {"relay.example.org", 443, true},
         ""},
        {{"--join", "ws://localhost:7800/abcdefghijklmn23", "kormivex"},
         Network::Join,
         {"localhost", 7800, false},
         "abcdefghijklmn23"},
        {{"--host", "ws://relay:7777", "--serve-ms", "15", "kormivex"},
         Network::Host,
         {"relay", 7777, false},
         "",
         15},
        {{"kormivex", "--join", "wss://relay.example.org/zzzzzzzzzzzzzzzz"},
         Network::Join,
         {"relay.example.org", 443, true},
         "zzzzzzzzzzzzzzzz"},
        {{"--player", "3", "--join", "ws://relay:7777/abcdefghijklmn23", "kormivex"},
         Network::Join,
         {"relay", 7777, false},
         "abcdefghijklmn23",
         0,
         3},
        {{"--join", "ws://relay:7777/abcdefghijklmn23", "--player", "4", "kormivex"},
         Network::Join,
         {"relay", 7777, false},
         "abcdefghijklmn23",
         0,
         4},
        {{"--host", "ws://[::1]:7777", "kormivex"}, Network::Host, {"::1", 7777, false}, ""},
        {{"--join", "ws://[::1]:7777/abcdefghijklmn23", "kormivex"},
         Network::Join,
         {"::1", 7777, false},
         "abcdefghijklmn23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.args));
        const KxsimCommandLine line = ParseKxsimCommandLine(c.args);
        ASSERT_EQ(line.action, Action::Run) << line.mistake;
        // The program is not compared in this loop, though each row names kormivex.
        EXPECT_EQ(line.network, c.network);
        EXPECT_EQ(line.relay, c.relay);
        EXPECT_EQ(line.roomCode, c.roomCode);
        EXPECT_EQ(line.serveMs, c.serveMs);
        EXPECT_EQ(line.player, c.player);
    }
}

// The forms of the URLs and numbers are relay_url_tests' and decimal_number_tests'.
TEST(KxsimCommandLine, NamesTheFirstMistakeFromTheLeftUnlessHelpCameBefore) {
    struct Case {
        std::vector<std::string_view> args;
        Action action;
        // The whole message, without the "kxsim: " that the program prints before it; empty for
        // help.
        std::string mistake;
    };
    // Several rows hold two mistakes to fix which is told. A wrong program name waits until the
    // options are read: nosuchprogram --bogus complains of --bogus. A repeated option is told
    // before its value is looked at: a second --clock with x is "more than once", and so is a
    // second --keys with no value.
    const Case cases[] = {
        {{"--help"}, Action::Help, ""},
        {{"-h", "--bogus"}, Action::Help, ""},
        {{"kxcfg", "kxcfg", "--help"}, Action::Mistake, "one PROGRAM only, not also 'kxcfg'"},
        {{}, Action::Mistake, "no PROGRAM given"},
        {{"--no-graphics"}, Action::Mistake, "no PROGRAM given"},
        {{"nosuchprogram"}, Action::Mistake, "unknown PROGRAM 'nosuchprogram'"},
        {{"KXCFG"}, Action::Mistake, "unknown PROGRAM 'KXCFG'"},
        {{"nosuchprogram", "--bogus"}, Action::Mistake, "unknown option --bogus"},
        {{"-x", "kxcfg"}, Action::Mistake, "unknown option -x"},
        {{"--keys=k.txt", "kxcfg"}, Action::Mistake, "unknown option --keys=k.txt"},
        {{"kxcfg", "--keys"}, Action::Mistake, "--keys needs a value"},
        {{"kxcfg", "--clock-step-us"}, Action::Mistake, "--clock-step-us needs a value"},
        {{"--screens", "", "kxcfg"}, Action::Mistake, "--screens needs a value, not an empty one"},
        {{"--clock", "", "kxcfg"}, Action::Mistake, "--clock needs a value, not an empty one"},
        {{"--keys", "a", "--keys"}, Action::Mistake, "--keys is given more than once"},
        {{"--snapshots", "a", "--snapshots", "b"},
         Action::Mistake,
         "--snapshots is given more than once"},
        {{"--clock", "01:00:00.00", "--clock", "x"},
         Action::Mistake,
         "--clock is given more than once"},
        {{"--clock-step-us", "1", "--clock-step-us", "2"},
         Action::Mistake,
         "--clock-step-us is given more than once"},
        {{"--no-graphics", "--no-graphics"},
         Action::Mistake,
         "--no-graphics is given more than once"},
        {{"--clock", "24:00:00.00", "kxcfg"},
         Action::Mistake,
         "--clock wants HH:MM:SS.hh, not '24:00:00.00'"},
        {{"--clock", "12:60:00.00"},
         Action::Mistake,
         "--clock wants HH:MM:SS.hh, not '12:60:00.00'"},
        {{"--clock", "1:00:00.00"}, Action::Mistake, "--clock wants HH:MM:SS.hh, not '1:00:00.00'"},
        {{"--clock", "+1:00:00.00"},
         Action::Mistake,
         "--clock wants HH:MM:SS.hh, not '+1:00:00.00'"},
        {{"--clock", "01:00:00.000"},
         Action::Mistake,
         "--clock wants HH:MM:SS.hh, not '01:00:00.000'"},
        {{"--clock", "01-00-00.00"},
         Action::Mistake,
         "--clock wants HH:MM:SS.hh, not '01-00-00.00'"},
        {{"--clock-step-us", "-1"},
         Action::Mistake,
         "--clock-step-us wants a whole number of microseconds, not '-1'"},
        {{"--clock-step-us", "1000000000000"},
         Action::Mistake,
         "--clock-step-us wants a whole number of microseconds, not '1000000000000'"},
        {{"--host", "http://relay:80", "kormivex"},
         Action::Mistake,
         "--host wants ws://HOST[:PORT] (or wss://), not 'http://relay:80'"},
        {{"--join", "ws://relay:7777", "kormivex"},
         Action::Mistake,
         "--join wants ws://HOST[:PORT]/CODE (or wss://), not 'ws://relay:7777'"},
        {{"--host", "ws://a", "--join", "ws://a/abcdefghijklmn23"},
         Action::Mistake,
         "--host and --join: one of them, once"},
        {{"--join", "ws://a/abcdefghijklmn23", "--keys", "k.txt", "kormivex"},
         Action::Mistake,
         "--join plays the host's keys: no --keys with it"},
        {{"--serve-ms", "5", "kormivex"},
         Action::Mistake,
         "--serve-ms is a host's: only with --host"},
        {{"--join", "ws://a/abcdefghijklmn23", "--serve-ms", "5", "kormivex"},
         Action::Mistake,
         "--serve-ms is a host's: only with --host"},
        {{"--host", "ws://a", "--serve-ms", "-1", "kormivex"},
         Action::Mistake,
         "--serve-ms wants a whole number of milliseconds, not '-1'"},
        {{"--host", "ws://a", "--serve-ms", "1", "--serve-ms", "2", "kormivex"},
         Action::Mistake,
         "--serve-ms is given more than once"},
        {{"--player", "2", "kormivex"},
         Action::Mistake,
         "--player asks for a seat in the game of --join: only with --join"},
        {{"--host", "ws://a", "--player", "2", "kormivex"},
         Action::Mistake,
         "--player asks for a seat in the game of --join: only with --join"},
        {{"--join", "ws://a/abcdefghijklmn23", "--player", "1", "kormivex"},
         Action::Mistake,
         "--player wants 2, 3 or 4, not '1'"},
        {{"--join", "ws://a/abcdefghijklmn23", "--player", "22", "kormivex"},
         Action::Mistake,
         "--player wants 2, 3 or 4, not '22'"},
        {{"--join", "ws://a/abcdefghijklmn23", "--player", "2", "--player", "3", "kormivex"},
         Action::Mistake,
         "--player is given more than once"},
        {{"--join", "ws://a/abcdefghijklmn23", "--player"},
         Action::Mistake,
         "--player needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.args));
        const KxsimCommandLine line = ParseKxsimCommandLine(c.args);
        // Both checks go on after a failure, as a wrong action leaves the message worth seeing and
        // the later rows worth running.
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.mistake, c.mistake);
    }
}

TEST(KxsimCommandLine, UsageNamesEveryOptionAndTheProgramsAndEndsItsLines) {
    const std::string usage = kKxsimUsage;
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with these words.
    EXPECT_EQ(usage.rfind("usage: kxsim [--keys FILE]", 0), 0u);
    // Pieces that end in a newline also fix where a line of the usage breaks. Their order in the
    // text is not checked.
    for (const char* part :
         {"[--screens FILE]", "[--clock HH:MM:SS.hh]", "[--clock-step-us N]", "[--snapshots DIR]",
          "[--last-screen FILE]", "[--no-graphics]\n", "[--host ws://HOST[:PORT] [--serve-ms N]\n",
          "| --join ws://HOST[:PORT]/CODE [--player N]] PROGRAM\n", "kxsim --help\n",
          "PROGRAM is kxcfg or kormivex.\n"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
