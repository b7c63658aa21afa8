#pragma once
// The programs' command line in the window:
//   PROGRAM [--fullscreen] [--integer-scaling] [--record FILE | --replay FILE] [--user-folder]
// Pure: it reads the arguments and says what they ask for.

#include <string>
#include <string_view>
#include <vector>

struct CommandLine {
    enum class Action { Run, Help, Mistake };
    Action action = Action::Run;
    std::string mistake;  // what is wrong, for Mistake

    bool fullscreen = false;
    bool integerScaling = false;
    std::string recordPath;   // empty: no recording
    std::string replayPath;   // empty: the keyboard plays
    bool userFolder = false;  // run in the per-user folder, as the desktop menu starts it
};

// `args` are the arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string_view>& args);

// The usage lines for `program`, each ended by a line feed; the version on a line of its own
// follows them in --help.
std::string Usage(std::string_view program);
