// kxsim, the headless runner, as a user runs it: a separate process in the current
// directory, with a key script file and a screen records file, checked on its exit status,
// its standard output and error, the records and the settings file it leaves.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dos/program.h"
#include "game/game.h"
#include "netplay/stream_publisher.h"
#include "settings/settings.h"
#include "tests/support/headless_run.h"
#include "tests/support/kxcfg_screens.h"
#include "tests/support/relay_process.h"

#ifndef KXSIM_PATH
#error "KXSIM_PATH must name the kxsim binary"
#endif

namespace fs = std::filesystem;

namespace {

// What is left of a finished run. The status stays -1 when the process could not be started or
// waited for, or was ended by a signal; a real exit status is 0 to 255, so -1 matches no expected
// one.
struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Starts kxsim with `args` in the directory `workDir`; its standard output and error go to
// files beside that directory.
pid_t StartKxsim(const std::vector<std::string>& args, const fs::path& workDir) {
    const fs::path outPath = workDir.parent_path() / "kxsim.stdout";
    const fs::path errPath = workDir.parent_path() / "kxsim.stderr";
    std::vector<char*> argv;
    std::string program = KXSIM_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(workDir.c_str()) != 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

// Far longer than any run here takes: one that has not ended by then has stalled.
constexpr std::chrono::minutes kStalled{2};

// What the kxsim started in `workDir` gave once it ended; status -1 if it stalled, and was
// killed.
ProcessResult AwaitKxsim(pid_t child, const fs::path& workDir) {
    ProcessResult result;
    if (child < 0) return result;
    const auto stalled = std::chrono::steady_clock::now() + kStalled;
    int waitStatus = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &waitStatus, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < stalled)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &waitStatus, 0);
    } else if (ended != child) {
        return result;
    }
    if (WIFEXITED(waitStatus)) result.status = WEXITSTATUS(waitStatus);
    result.out =
        ReadFileBytes(workDir.parent_path() / "kxsim.stdout").value_or("<no standard output>");
    result.err =
        ReadFileBytes(workDir.parent_path() / "kxsim.stderr").value_or("<no standard error>");
    return result;
}

ProcessResult RunKxsim(const std::vector<std::string>& args, const fs::path& workDir) {
    return AwaitKxsim(StartKxsim(args, workDir), workDir);
}

// The whole of standard error when a run ends for lack of keys; tests compare it to the last
// character, newline included.
constexpr const char* kSpent = "kxsim: the key script ended while the program waited for a key\n";

// GoogleTest makes a fresh fixture for each test, so the tests share no files. kxsim runs in
// work_, one level below the temporary directory; the captured output and other helper files go
// beside it.
class Kxsim : public ::testing::Test {
  protected:
    Kxsim() { fs::create_directory(work_); }

    // Writes the key script `keys.txt` and runs kxsim with it and with `screens.txt`.
    ProcessResult RunWithKeys(const std::string& script, std::vector<std::string> more = {}) {
        WriteFileBytes(work_ / "keys.txt", script);
        std::vector<std::string> args = {"--keys", "keys.txt", "--screens", "screens.txt"};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back("kxcfg");
        return RunKxsim(args, work_);
    }
    std::optional<std::string> Screens() const { return ReadFileBytes(work_ / "screens.txt"); }
    // Has no value when there is no settings file, which the tests take as proof that the program
    // saved nothing.
    std::optional<std::string> SettingsFile() const {
        return ReadFileBytes(work_ / "kormivex.cfg");
    }

    // Must be declared before work_: members are initialised in this order, and work_ is built
    // from its path.
    TempDirGuard dir_;
    const fs::path work_ = dir_.Path() / "work";
};

// A record as kxsim writes it: the heading, then `rows` and empty rows down to row 25.
std::string Record(const std::string& heading, std::vector<std::string> rows) {
    // Pads with empty rows up to 25, so a test lists the upper rows and leaves the rest out. Rows
    // beyond the 25th would be cut off without a word. `rows` is a copy, so the caller's list is
    // not changed.
    rows.resize(25);
    std::string text = heading + "\n";
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

TEST_F(Kxsim, RunsKxcfgWithTheKeyScriptInTheCurrentDirectory) {
    // '1' chooses the first player's keys and the four letters fill them; '5' then '2' set the
    // mode that is saved as "vga"; '0' saves and leaves. The other twelve key bytes stay 0.
    ProcessResult result = RunWithKeys(
        "# player 1, then the mode\n"
        "'1' enter 'a' 'b' 'c' 'd'\n"
        "'5' enter '2' enter\n"
        "'0' enter\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(SettingsFile(),
              SettingsFileBytes("vga", {'a', 'b', 'c', 'd', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The settings must land in the directory kxsim was started in, not in the one above it.
    EXPECT_FALSE(fs::exists(dir_.Path() / "kormivex.cfg"));
    std::optional<std::string> screens = Screens();
    // Fatal, because the next line dereferences the value.
    ASSERT_TRUE(screens);
    std::vector<RecordedScreen> records = ParseScreenRecords(*screens);
    ASSERT_EQ(records.size(), 1u);  // no wait in the script: only the record at the end
    EXPECT_EQ(records[0].heading, "=== screen 1: exit 0, cursor 18,1 ===");
    // Rows count from 0 here and from 1 in the heading: rows[16] is screen row 17, and the Enter
    // after the answer took the cursor to row 18, column 1.
    EXPECT_EQ(records[0].rows[16], "Escolha (1-5,9,0):0");
}

TEST_F(Kxsim, RecordsEachChangedScreenTheProgramWaitsOnAndTheLastOne) {
    // The key that ends the first screen is not used up by it: '9' leaves the missing-file screen
    // and is then the menu's answer. So the first wait gives record 1, the second finds nothing
    // new, the third finds the menu with the 9 echoed, and Enter ends the program.
    ProcessResult result = RunWithKeys("wait 1 wait 3 '9' wait 1 enter");
    EXPECT_EQ(result.status, 0);
    std::vector<std::string> menu = kMenu;
    // The menu prompt has 18 characters and the 9 is the 19th, so the cursor waits at row 17,
    // column 20. The last record repeats the rows of the second one: the final screen is written
    // even when its text has not changed.
    menu.push_back(std::string(kMenuPrompt) + "9");
    // The second wait finds the same screen: no record. The menu is not waited on until
    // the line input meets the last wait.
    EXPECT_EQ(Screens(), Record("=== screen 1: wait, cursor 5,1 ===", kMissingFileScreen) +
                             Record("=== screen 2: wait, cursor 17,20 ===", menu) +
                             Record("=== screen 3: exit 0, cursor 18,1 ===", menu));
}

// The status is 124 wherever the program was waiting when the keys ran out: at a screen that polls
// for a key, or inside a line of input. Without this rule such a run would never end.
TEST_F(Kxsim, EndsWith124WhenTheProgramWaitsAfterTheScriptsEnd) {
    struct Case {
        const char* what;
        const char* script;  // none: no --keys at all
        // Just these first rows are compared, enough to tell which screen the program was stuck
        // on.
        std::vector<std::string> lastScreenTop;
    };
    const Case cases[] = {
        {"no key script", nullptr, {"Ficheiro de configuraçäo (KORMIVEX.CFG) inexistente."}},
        {"waiting on KeyPressed", "'1' enter", {"Carregue na tecla para CIMA"}},
        {"waiting in the line input", "'1'", {"     KORMIVEX - configuraçäo (versäo 1.0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the records of the case before, so that a run which writes none cannot pass with
        // old ones.
        fs::remove(work_ / "screens.txt");
        ProcessResult result;
        if (c.script) {
            result = RunWithKeys(c.script);
        } else {
            // RunWithKeys always passes --keys, so the case without a script has to start kxsim
            // itself.
            result = RunKxsim({"--screens", "screens.txt", "kxcfg"}, work_);
        }
        EXPECT_EQ(result.status, 124);
        EXPECT_EQ(result.err, kSpent);
        EXPECT_EQ(result.out, "");
        // The keys ran out before '0' was chosen, so nothing was saved.
        EXPECT_EQ(SettingsFile(), std::nullopt);
        std::optional<std::string> screens = Screens();
        ASSERT_TRUE(screens);
        std::vector<RecordedScreen> records = ParseScreenRecords(*screens);
        // Fatal, since back() on an empty list is undefined.
        ASSERT_FALSE(records.empty());
        EXPECT_NE(records.back().heading.find(": exit 124, cursor "), std::string::npos)
            << records.back().heading;
        for (size_t i = 0; i < c.lastScreenTop.size(); ++i)
            EXPECT_EQ(records.back().rows[i], c.lastScreenTop[i]);
    }
}

// The program's own end is passed through: a runtime error keeps its status 106 and its text on
// standard output, and standard error stays empty because kxsim itself has nothing to tell. None
// of these three endings saves the settings.
TEST_F(Kxsim, ExitsWithTheProgramsStatusAndItsStandardOutput) {
    struct Case {
        const char* script;
        int status;
        const char* out;
    };
    const Case cases[] = {
        {"'9' enter", 0, ""},
        {"'x' enter", 106, "Runtime error 106 at number input.\n"},
        {"'1' enter 'a' break", 255, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ProcessResult result = RunWithKeys(c.script);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(SettingsFile(), std::nullopt);
    }
}

TEST_F(Kxsim, ShowsTheScreensCodePage437BytesAsUtf8) {
    // Enter leaves the missing-file screen; the answer typed on the next line is echoed, and
    // is no number.
    ProcessResult result = RunWithKeys("enter '\x82\xb0\xe1\x7f\x9b' enter");
    EXPECT_EQ(result.status, 106);
    std::optional<std::string> screens = Screens();
    ASSERT_TRUE(screens);
    std::vector<RecordedScreen> records = ParseScreenRecords(*screens);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().rows[16], "Escolha (1-5,9,0):");
    // One byte on the screen becomes two or three bytes of UTF-8: 5 bytes give 12 here. 0x7F
    // matters most, as it is a control character in ASCII but a drawn house in code page 437, so
    // it must not be copied through.
    EXPECT_EQ(records.back().rows[17], "é░ß⌂¢");
}

// A player has four bytes, and a key with a scan code takes two of them, 0 and the code. "right
// 'z' 'q'" is therefore a full set: 0, 77, z, q. A bare number is a character code, so 65 is A,
// while x59 is a scan code. In the fourth line the first Enter ends the menu answer and the second
// is the key 13.
TEST_F(Kxsim, TheKeyScriptNamesKeysByTextCodeNameAndScanCode) {
    ProcessResult result = RunWithKeys(
        "'1' enter right 'z' 'q'      # 0 and 77, then z and q\n"
        "'2' enter down left          # 0 80 0 75\n"
        "'3' enter tab 65 x59 f10     # 9 A, then 0 59 for x59: f10 goes to the menu\n"
        "'4' enter enter esc space bksp\n"
        "wait 2 '0' wait 1 enter\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(SettingsFile(),
              SettingsFileBytes("", {0, 77, 'z', 'q', 0, 80, 0, 75, 9, 'A', 0, 59, 13, 27, 32, 8}));
}

// Holds kxsim to checking the command line, the key script and the records path before it creates
// a file or starts the program. A failure of this kind ends with status 2.
TEST_F(Kxsim, ABadArgumentIsNamedAndNothingRuns) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
        bool usage;  // a bad command line is followed by the usage; a bad file is not
    };
    // A message without a newline at its end is compared as the start of the output, since more
    // text follows it. The directory and /dev/zero are refused for what they are; reading
    // /dev/zero would never come to an end. The clock values with signs or blanks have the right
    // length, so a check of length and number parsing alone would let them through.
    const Case cases[] = {
        {{}, "kxsim: no PROGRAM given", true},
        {{"nosuchprogram"}, "kxsim: unknown PROGRAM 'nosuchprogram'", true},
        {{"kxcfg", "kxcfg"}, "kxsim: one PROGRAM only, not also 'kxcfg'", true},
        {{"--frobnicate", "kxcfg"}, "kxsim: unknown option --frobnicate", true},
        {{"-x", "kxcfg"}, "kxsim: unknown option -x", true},
        {{"kxcfg", "--keys"}, "kxsim: --keys needs a value", true},
        {{"kxcfg", "--clock"}, "kxsim: --clock needs a value", true},
        {{"--snapshots", "", "kxcfg"}, "kxsim: --snapshots needs a value, not an empty one", true},
        {{"--keys", "", "kxcfg"}, "kxsim: --keys needs a value, not an empty one", true},
        {{"--clock-step-us", "", "kxcfg"},
         "kxsim: --clock-step-us needs a value, not an empty one",
         true},
        {{"--no-graphics", "--no-graphics", "kxcfg"},
         "kxsim: --no-graphics is given more than once",
         true},
        {{"--clock", "01:00:00.00", "--clock", "02:00:00.00", "kxcfg"},
         "kxsim: --clock is given more than once",
         true},
        {{"--clock-step-us", "1", "--clock-step-us", "1", "kxcfg"},
         "kxsim: --clock-step-us is given more than once",
         true},
        {{"--keys", "absent.txt", "--keys", "absent.txt", "kxcfg"},
         "kxsim: --keys is given more than once",
         true},
        {{"--screens", "a.txt", "--screens", "b.txt", "kxcfg"},
         "kxsim: --screens is given more than once",
         true},
        {{"--snapshots", "a", "--snapshots", "b", "kxcfg"},
         "kxsim: --snapshots is given more than once",
         true},
        {{"--keys", "absent.txt", "kxcfg"},
         "kxsim: cannot read the key script absent.txt: No such file or directory\n",
         false},
        {{"--keys", ".", "kxcfg"},
         "kxsim: cannot read the key script .: not a regular file or a pipe\n",
         false},
        {{"--keys", "/dev/zero", "kxcfg"},
         "kxsim: cannot read the key script /dev/zero: not a regular file or a pipe\n",
         false},
        {{"--screens", "no/such/folder/s.txt", "kxcfg"},
         "kxsim: cannot write the screen records no/such/folder/s.txt: No such file or "
         "directory\n",
         false},
        {{"--clock", "24:00:00.00", "kxcfg"},
         "kxsim: --clock wants HH:MM:SS.hh, not '24:00:00.00'",
         true},
        {{"--clock", "12:60:00.00", "kxcfg"}, "kxsim: --clock wants HH:MM:SS.hh", true},
        {{"--clock", "12:00:60.00", "kxcfg"}, "kxsim: --clock wants HH:MM:SS.hh", true},
        {{"--clock", "12:00:00", "kxcfg"}, "kxsim: --clock wants HH:MM:SS.hh", true},
        {{"--clock", "12:00:00.000", "kxcfg"}, "kxsim: --clock wants HH:MM:SS.hh", true},
        {{"--clock", "1:00:00.00", "kxcfg"}, "kxsim: --clock wants HH:MM:SS.hh", true},
        {{"--clock", "12-00-00.00", "kxcfg"}, "kxsim: --clock wants HH:MM:SS.hh", true},
        {{"--clock", "+1:00:00.00", "kxcfg"}, "kxsim: --clock wants HH:MM:SS.hh", true},
        {{"--clock", " 1:00:00.00", "kxcfg"}, "kxsim: --clock wants HH:MM:SS.hh", true},
        {{"--clock", "12:00:00.-1", "kxcfg"}, "kxsim: --clock wants HH:MM:SS.hh", true},
        {{"--clock", "12:00:00.-0", "kxcfg"}, "kxsim: --clock wants HH:MM:SS.hh", true},
        {{"--clock", "12:-0:00.00", "kxcfg"}, "kxsim: --clock wants HH:MM:SS.hh", true},
        {{"--clock", "noon", "kxcfg"}, "kxsim: --clock wants HH:MM:SS.hh", true},
        {{"--clock-step-us", "-5", "kxcfg"},
         "kxsim: --clock-step-us wants a whole number of microseconds, not '-5'",
         true},
        {{"--clock-step-us", "1.5", "kxcfg"}, "kxsim: --clock-step-us wants a whole number", true},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) line += " '" + arg + "'";
        SCOPED_TRACE("kxsim" + line);
        // Starts each case with an empty directory, so what is found there afterwards comes from
        // this case alone.
        fs::remove_all(work_);
        fs::create_directory(work_);
        std::vector<std::string> args;
        // Adds a records file where the case names none. If kxsim opened it before it had checked
        // the rest, screens.txt would show up in the listing below. Adding it to a case with its
        // own --screens would change the mistake to a repeated option.
        if (std::find(c.args.begin(), c.args.end(), "--screens") == c.args.end())
            args = {"--screens", "screens.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProcessResult result = RunKxsim(args, work_);
        EXPECT_EQ(result.status, 2);
        // Tests the start of the text alone, because the usage may follow the message.
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
        EXPECT_EQ(result.err.find("usage: kxsim") != std::string::npos, c.usage) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(DirectoryNames(work_), std::vector<std::string>{});  // nothing was run
    }
}

// --last-screen writes the screen the program ended on: the editor's text screen as the
// monitor showed it, 640 x 400 palette pixels; a failed write is told and ends with status 2.
TEST_F(Kxsim, WritesTheLastScreenAsAPictureAndTellsAFailedWrite) {
    WriteFileBytes(work_ / "keys.txt", "'0' enter");
    ProcessResult result =
        RunKxsim({"--keys", "keys.txt", "--last-screen", "last.png", "kxcfg"}, work_);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::string png = ReadFileBytes(work_ / "last.png").value_or("");
    // Fatal, because the checks below read up to byte 25 of the file.
    ASSERT_GE(png.size(), 26u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Reads a 32-bit number with its highest byte first, as PNG stores them. The casts are needed
    // because char may be signed: 640 is 00 00 02 80, and 0x80 taken as -128 would spoil the sum 2
    // * 256 + 128.
    auto big = [&](size_t at) {
        return (static_cast<uint8_t>(png[at]) << 24) | (static_cast<uint8_t>(png[at + 1]) << 16) |
               (static_cast<uint8_t>(png[at + 2]) << 8) | static_cast<uint8_t>(png[at + 3]);
    };
    // The signature takes 8 bytes and the header chunk's length and type 8 more, so the width is
    // at 16, the height at 20, the bit depth at 24 and the colour type at 25.
    EXPECT_EQ(big(16), 640u);
    EXPECT_EQ(big(20), 400u);
    EXPECT_EQ(png[25], 3);  // palette colours

    // On Linux /dev/full can be opened but refuses each write for want of space. The program
    // itself ends well, so the 2 comes from the failed write.
    ProcessResult full =
        RunKxsim({"--keys", "keys.txt", "--last-screen", "/dev/full", "kxcfg"}, work_);
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "kxsim: cannot write the last screen /dev/full: No space left on device\n");
}

TEST_F(Kxsim, HelpPrintsTheUsageOnStandardOutput) {
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        // The script named before the help option does not exist, yet the status is 0: help is
        // answered without opening any file.
        ProcessResult result = RunKxsim({"--keys", "absent.txt", help, "kxcfg"}, work_);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out.rfind("usage: kxsim [--keys FILE]", 0), 0u) << result.out;
        EXPECT_NE(result.out.find("PROGRAM is kxcfg or kormivex.\n"), std::string::npos);
        // KX_VERSION is joined to its neighbours at compile time, so it must be defined as a
        // string literal. The newlines around it demand a line of its own.
        EXPECT_NE(result.out.find("\nkxsim " KX_VERSION "\n"), std::string::npos) << result.out;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(DirectoryNames(work_), std::vector<std::string>{});
    }
}

// A key script that would fill the memory is refused before anything runs: a regular file
// larger than 64 MiB (sparse here, so it costs no disk), and a pipe that brings more.
TEST_F(Kxsim, AKeyScriptLargerThan64MiBIsABadArgument) {
    // 64 * 1048576 = 67,108,864 bytes; the file made below is one byte larger.
    constexpr uintmax_t kLimit = 64u << 20;
    const fs::path large = dir_.Path() / "large.txt";
    // resize_file works on a file that exists, so an empty one is made first.
    WriteFileBytes(large, "");
    fs::resize_file(large, kLimit + 1);
    ProcessResult result = RunKxsim({"--keys", large.string(), "kxcfg"}, work_);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "kxsim: cannot read the key script " + large.string() + ": larger than 64 MiB\n");

    // Blanks through a pipe: one byte more than the limit is refused, the limit itself is read.
    for (uintmax_t size : {kLimit + 1, kLimit}) {
        SCOPED_TRACE(size);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // Without this the writer would hold a reading end itself, and its writes would block
            // instead of failing once no other reader was left.
            close(ends[0]);
            std::string blanks(1 << 16, ' ');
            // write may take fewer bytes than it is offered, so the count it returns is what is
            // subtracted. The limit needs at least 1024 blocks of 65536 bytes, and the larger size
            // one more byte.
            for (uintmax_t left = size; left > 0;) {
                ssize_t n = write(ends[1], blanks.data(), std::min<uintmax_t>(left, blanks.size()));
                if (n <= 0) _exit(1);
                left -= static_cast<uintmax_t>(n);
            }
            // Leaves without returning into GoogleTest, which would otherwise run the remaining
            // tests a second time in the child.
            _exit(0);
        }
        close(ends[1]);  // so that the script ends where the writer stops
        // The reading end stays open across fork and execv, so kxsim inherits it under the same
        // number and can open it by its /dev/fd name. It must not be closed here before the run is
        // over.
        ProcessResult piped =
            RunKxsim({"--keys", "/dev/fd/" + std::to_string(ends[0]), "kxcfg"}, work_);
        close(ends[0]);
        // When the script is refused the writer may still have data to send. The signal ends it in
        // any case, and its number cannot pass to another process before waitpid has collected it.
        kill(writer, SIGTERM);
        waitpid(writer, nullptr, 0);
        if (size > kLimit) {
            EXPECT_EQ(piped.status, 2);
            EXPECT_NE(piped.err.find(": larger than 64 MiB\n"), std::string::npos) << piped.err;
        } else {
            // Only blanks: no key, so kxcfg waits at its first screen once the script is spent.
            EXPECT_EQ(piped.status, HeadlessMachine::kScriptSpentStatus) << piped.err;
            EXPECT_EQ(piped.err, kSpent);
        }
    }
}

// A failed write of the screen records or of a snapshot does not stop the run, but kxsim
// tells which file and why, and ends with status 2.
TEST_F(Kxsim, AFailedWriteOfItsRecordsIsToldAndEndsWithStatus2) {
    WriteFileBytes(work_ / "keys.txt", "'0' enter");
    ProcessResult full = RunKxsim({"--keys", "keys.txt", "--screens", "/dev/full", "kxcfg"}, work_);
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err,
              "kxsim: cannot write the screen records /dev/full: No space left on device\n");
    EXPECT_TRUE(SettingsFile());  // the program ran and saved

    // A snapshot whose name is taken by a folder.
    WriteFileBytes(work_ / "kormivex.cfg",
                   SettingsFileBytes("vga", {'w', 'd', 's', 'a', 'i', 'l', 'k', 'j', 't', 'h', 'g',
                                             'f', '8', '6', '5', '4'}));
    // A directory of that name makes opening the picture for writing fail, while the rest of snaps
    // stays writable.
    fs::create_directories(work_ / "snaps" / "round-001.png");
    WriteFileBytes(work_ / "keys.txt", "'2' enter wait 3000 space");
    ProcessResult snap =
        RunKxsim({"--keys", "keys.txt", "--snapshots", "snaps", "kormivex"}, work_);
    // The keys ran out as well, which alone would give 124: the failed write takes precedence in
    // the status, and both messages are printed, the write's first.
    EXPECT_EQ(snap.status, 2);
    EXPECT_EQ(snap.err, "kxsim: cannot write the snapshot snaps/round-001.png: Is a directory\n" +
                            std::string(kSpent));
    EXPECT_TRUE(fs::exists(work_ / "snaps" / "final.png"));  // the run went on
}

TEST_F(Kxsim, ABadKeyScriptIsNamedWithItsLineAndNothingRuns) {
    struct Case {
        std::string script;
        std::string message;  // after "kxsim: keys.txt: "
    };
    const Case cases[] = {
        {"enter\n\n'abc\n", "line 3: unterminated quoted text"},
        {"'1'\nbogus\n", "line 2: unknown key 'bogus'"},
        {"ENTER", "line 1: unknown key 'ENTER'"},
        {"'9' x0", "line 1: bad scan code 'x0' (x1..x255)"},
        {"\n\nx256", "line 3: bad scan code 'x256' (x1..x255)"},
        {"0", "line 1: unknown key '0'"},
        {"# a comment 'with a quote\n256", "line 2: unknown key '256'"},
        {"wait -1", "line 1: wait needs a count of key checks, not '-1'"},
        {"wait 'a'", "line 1: wait needs a count of key checks"},
        {"enter\nwait", "line 2: wait needs a count of key checks"},
        {std::string("'a\0b'", 5), "line 1: a NUL byte in quoted text (keys are 1..255)"},
        {std::string("'1'\nb\0gus", 9), "line 2: unknown key 'b\\x00gus'"},
        {"\x1b[2J", "line 1: unknown key '\\x1B[2J'"},
        {"caf\xc3\xa9 x\x07", "line 1: unknown key 'caf\\xC3\\xA9'"},
        {"x\x07", "line 1: bad scan code 'x\\x07' (x1..x255)"},
        {"wait \\n", "line 1: wait needs a count of key checks, not '\\x5Cn'"},
        {"'1' break@0", "line 1: bad place of a break 'break@0' (break@1 and on)"},
        {"break@", "line 1: bad place of a break 'break@' (break@1 and on)"},
        {"break@4294967296", "line 1: bad place of a break 'break@4294967296' (break@1 and on)"},
        {"break@2x", "line 1: bad place of a break 'break@2x' (break@1 and on)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        fs::remove_all(work_);
        fs::create_directory(work_);
        WriteFileBytes(dir_.Path() / "keys.txt", c.script);
        ProcessResult result =
            RunKxsim({"--keys", "../keys.txt", "--screens", "screens.txt", "kxcfg"}, work_);
        EXPECT_EQ(result.status, 2);
        // One line, naming the script line, and no usage.
        EXPECT_EQ(result.err, "kxsim: ../keys.txt: " + c.message + "\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(DirectoryNames(work_), std::vector<std::string>{});
    }
}

TEST_F(Kxsim, AcceptsEachOptionWithAGoodValue) {
    // Takes both ends of the clock's day and a step of 0, the values nearest to being refused. The
    // snaps folder is not made beforehand.
    const std::vector<std::string> cases[] = {
        {"--clock", "00:00:00.00"},    {"--clock", "23:59:59.99"}, {"--clock-step-us", "0"},
        {"--clock-step-us", "250000"}, {"--no-graphics"},          {"--snapshots", "snaps"},
    };
    for (const std::vector<std::string>& more : cases) {
        SCOPED_TRACE(more[0]);
        // Removes what the case before saved, so the last check proves that this run reached the
        // end and saved.
        fs::remove(work_ / "kormivex.cfg");
        ProcessResult result = RunWithKeys("'0' enter", more);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(SettingsFile());
    }
}

// The room's URL a kxsim host told on standard error to join with; empty if it told none.
std::string JoinUrl(const std::string& hostsErr) {
    const std::string mark = "others join with --join ";
    const size_t at = hostsErr.find(mark);
    if (at == std::string::npos) return "";
    const size_t from = at + mark.size();
    return hostsErr.substr(from, hostsErr.find('\n', from) - from);
}

// kxsim --host publishes its run at a relay and tells the line to join with; kxsim --join
// plays that run, in a folder of its own, to the same pictures, its own settings file
// untouched; a room that is not there is told.
TEST_F(Kxsim, HostsARunAtARelayThatAnotherKxsimJoinsAndShowsExactly) {
    RelayProcess relay;
    const std::string url = "ws://127.0.0.1:" + std::to_string(relay.Port());
    WriteFileBytes(work_ / "kormivex.cfg",
                   SettingsFileBytes("vga", {'w', 'd', 's', 'a', 'i', 'l', 'k', 'j', '8', '6', '5',
                                             '4', 't', 'h', 'g', 'f'}));
    WriteFileBytes(work_ / "keys.txt", "'2' enter wait 3000 space wait 3000 space");
    const ProcessResult hosted =
        RunKxsim({"--keys", "keys.txt", "--snapshots", "snaps", "--host", url, "kormivex"}, work_);
    EXPECT_EQ(hosted.status, HeadlessMachine::kScriptSpentStatus) << hosted.err;
    const std::string join = JoinUrl(hosted.err);
    ASSERT_EQ(join.size(), url.size() + 17) << hosted.err;
    EXPECT_EQ(join.substr(0, url.size() + 1), url + "/");

    const fs::path follower = dir_.Path() / "follower";
    fs::create_directory(follower);
    WriteFileBytes(follower / "kormivex.cfg", "its own");
    const ProcessResult followed =
        RunKxsim({"--snapshots", "snaps", "--join", join, "kormivex"}, follower);
    EXPECT_EQ(followed.status, HeadlessMachine::kScriptSpentStatus) << followed.err;
    EXPECT_EQ(followed.err.find("not the host's game"), std::string::npos) << followed.err;
    const std::vector<std::string> pictures = DirectoryNames(work_ / "snaps");
    EXPECT_GE(pictures.size(), 2u);
    EXPECT_EQ(DirectoryNames(follower / "snaps"), pictures);
    for (const std::string& name : pictures)
        EXPECT_TRUE(ReadFileBytes(follower / "snaps" / name) ==
                    ReadFileBytes(work_ / "snaps" / name))
            << name;
    EXPECT_EQ(ReadFileBytes(follower / "kormivex.cfg"), "its own");
    EXPECT_EQ(DirectoryNames(follower), (std::vector<std::string>{"kormivex.cfg", "snaps"}));

    const ProcessResult nowhere =
        RunKxsim({"--join", url + "/aaaaaaaaaaaaaaaa", "kormivex"}, follower);
    EXPECT_EQ(nowhere.status, 2);
    EXPECT_EQ(nowhere.err,
              "kxsim: cannot join the room " + url + "/aaaaaaaaaaaaaaaa: there is no such room\n");
}

// A host's Ctrl+Break wherever its DOS acted on it (during the speed test, at the question for
// the number of players, in a round, at the results): a kxsim following it ends on the host's
// last screen, to the pixel, with its status.
TEST_F(Kxsim, AFollowerOfAHostBrokenAnywhereEndsOnTheHostsLastScreen) {
    RelayProcess relay;
    const std::string url = "ws://127.0.0.1:" + std::to_string(relay.Port());
    WriteFileBytes(work_ / "kormivex.cfg",
                   SettingsFileBytes("vga", {'w', 'd', 's', 'a', 'i', 'l', 'k', 'j', '8', '6', '5',
                                             '4', 't', 'h', 'g', 'f'}));
    const fs::path follower = dir_.Path() / "follower";
    fs::create_directory(follower);
    // break@3: at the first write after the speed test (two writes come before it).
    for (const char* keys :
         {"break@3", "'2' break", "'2' enter wait 300 break", "'2' enter wait 5000 break"}) {
        SCOPED_TRACE(keys);
        WriteFileBytes(work_ / "keys.txt", keys);
        const ProcessResult hosted = RunKxsim(
            {"--keys", "keys.txt", "--last-screen", "last.png", "--host", url, "kormivex"}, work_);
        EXPECT_EQ(hosted.status, 255) << hosted.err;
        const std::string join = JoinUrl(hosted.err);
        ASSERT_FALSE(join.empty()) << hosted.err;
        const ProcessResult followed =
            RunKxsim({"--last-screen", "last.png", "--join", join, "kormivex"}, follower);
        EXPECT_EQ(followed.status, 255) << followed.err;
        EXPECT_EQ(followed.err, "kxsim: the host's game ended with status 255\n");
        EXPECT_TRUE(ReadFileBytes(follower / "last.png") == ReadFileBytes(work_ / "last.png"))
            << "the follower's last screen is not the host's";
    }
}

// A host's End that is not what its follower's program ended with (a host no honest run makes:
// a stream changed on its way): the follower tells each difference, both statuses named, and
// ends with status 2.
TEST_F(Kxsim, AFollowerTellsWhereItsEndIsNotTheHostsEnd) {
    RelayProcess relay;
    const std::string settings = SettingsFileBytes(
        "ega", {'w', 'd', 's', 'a', 'i', 'l', 'k', 'j', '8', '6', '5', '4', 't', 'h', 'g', 'f'});
    WriteFileBytes(kSettingsFileName, settings);
    struct Case {
        const char* what;
        std::function<void(net::End&)> change;
        std::string told;  // after the host's end
    };
    const Case cases[] = {
        {"the status", [](net::End& end) { end.status = 3; },
         "kxsim: the host's game ended with status 3\n"
         "kxsim: not the host's game: the program ended with status 0, the host's with 3\n"},
        {"the screen", [](net::End& end) { *end.screenDigest ^= 1; },
         "kxsim: the host's game ended with status 0\n"
         "kxsim: not the host's game: the last screen is not the host's\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto host = ConnectTo(relay.Endpoint());
        ASSERT_TRUE(host && SendMessage(*host, net::Open{}));
        const auto opened = ReceiveMessage(*host);
        ASSERT_TRUE(opened && std::holds_alternative<net::Opened>(*opened));
        // The host's game: its player quits at the first question.
        StreamPublisher publisher(std::vector<uint8_t>(settings.begin(), settings.end()),
                                  [&](const net::Message& message) {
                                      net::Message sent = message;
                                      if (auto* end = std::get_if<net::End>(&sent)) c.change(*end);
                                      SendMessage(*host, sent);
                                  });
        HeadlessOptions options;
        options.publisher = &publisher;
        ASSERT_EQ(RunHeadless(KormivexMain, "'0' enter", options).status, 0);

        const std::string join = "ws://127.0.0.1:" + std::to_string(relay.Port()) + "/" +
                                 std::string(net::CodeText(std::get<net::Opened>(*opened).code));
        const ProcessResult followed = RunKxsim({"--join", join, "kormivex"}, work_);
        EXPECT_EQ(followed.status, 2);
        EXPECT_EQ(followed.err, c.told);
    }
}

// The kormivex-XXXXXX folders under `parent`.
std::vector<std::string> PrivateFolders(const fs::path& parent) {
    std::vector<std::string> found;
    for (const std::string& name : DirectoryNames(parent))
        if (name.starts_with("kormivex-")) found.push_back(name);
    return found;
}

// A follower stopped by a signal of any kind, while it follows, leaves no folder of its own
// behind: the host's settings file in it goes too.
TEST_F(Kxsim, AFollowerStoppedBySignalLeavesNoFolderBehind) {
    RelayProcess relay;
    auto host = ConnectTo(relay.Endpoint());
    ASSERT_TRUE(host && SendMessage(*host, net::Open{}));
    const auto opened = ReceiveMessage(*host);
    ASSERT_TRUE(opened && std::holds_alternative<net::Opened>(*opened));
    const net::RoomCode code = std::get<net::Opened>(*opened).code;
    const std::vector<uint8_t> settings(60, 'x');
    ASSERT_TRUE(SendMessage(*host, net::Start{settings}));  // and then nothing: it waits
    const std::string join =
        "ws://127.0.0.1:" + std::to_string(relay.Port()) + "/" + std::string(net::CodeText(code));
    const fs::path tmp = dir_.Path() / "tmp";
    fs::create_directory(tmp);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const pid_t follower = fork();
        if (follower == 0) {
            setenv("TMPDIR", tmp.c_str(), 1);
            if (chdir(work_.c_str()) != 0) _exit(126);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(KXSIM_PATH, KXSIM_PATH, "--join", join.c_str(), "kormivex", nullptr);
            _exit(127);
        }
        ASSERT_GT(follower, 0);
        for (int i = 0; i < 100 && PrivateFolders(tmp).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(PrivateFolders(tmp).size(), 1u) << "the follower made no folder";
        kill(follower, signal);
        int waitStatus = 0;
        ASSERT_EQ(waitpid(follower, &waitStatus, 0), follower);
        EXPECT_EQ(PrivateFolders(tmp), std::vector<std::string>{});
    }
}

// kxsim --host plays its game to its end while its relay, frozen once the room is open, takes
// nothing: what waits to go passes the connection's bound, the host tells that it lost the
// relay, and its pictures are those of the same run without a relay.
TEST_F(Kxsim, AHostPlaysOnToItsEndWhileItsRelayIsFrozen) {
    RelayProcess relay;
    WriteFileBytes(work_ / "kormivex.cfg",
                   SettingsFileBytes("vga", {'w', 'd', 's', 'a', 'i', 'l', 'k', 'j', '8', '6', '5',
                                             '4', 't', 'h', 'g', 'f'}));
    // A key that is no player's at every other look: a stream of two messages every two looks,
    // far more than the system's buffers and the connection's bound hold together.
    std::string script = "'2' enter";
    for (int i = 0; i < 1000000; ++i) script += " wait 1 'x'";
    WriteFileBytes(work_ / "keys.txt", script);
    const ProcessResult plain =
        RunKxsim({"--keys", "keys.txt", "--snapshots", "plain", "kormivex"}, work_);
    ASSERT_EQ(plain.status, HeadlessMachine::kScriptSpentStatus) << plain.err;

    const pid_t host = StartKxsim({"--keys", "keys.txt", "--snapshots", "snaps", "--host",
                                   "ws://127.0.0.1:" + std::to_string(relay.Port()), "kormivex"},
                                  work_);
    const fs::path errPath = dir_.Path() / "kxsim.stderr";
    for (int tries = 0; tries < 1000; ++tries) {
        if (ReadFileBytes(errPath).value_or("").find("kxsim: hosting;") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    relay.Freeze();
    const ProcessResult hosted = AwaitKxsim(host, work_);
    EXPECT_EQ(hosted.status, HeadlessMachine::kScriptSpentStatus) << hosted.err;
    EXPECT_NE(hosted.err.find("kxsim: lost the relay: the relay has stopped taking what is sent: "
                              "1048576 bytes waited to go; the game goes on here\n"),
              std::string::npos)
        << hosted.err;
    const std::vector<std::string> pictures = DirectoryNames(work_ / "plain");
    EXPECT_FALSE(pictures.empty());
    EXPECT_EQ(DirectoryNames(work_ / "snaps"), pictures);
    for (const std::string& name : pictures)
        EXPECT_TRUE(ReadFileBytes(work_ / "snaps" / name) == ReadFileBytes(work_ / "plain" / name))
            << name;
}

}  // namespace
