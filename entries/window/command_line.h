#pragma once
// The programs' command line in the window:
//   PROGRAM [--fullscreen] [--integer-scaling] [--record FILE | --replay FILE]
//           [--user-folder | --here]
//           [--host ws://HOST[:PORT] | --join ws://HOST[:PORT]/CODE [--player N]]
// Pure: it reads the arguments and says what they ask for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/relay_url.h"

// Which folder the program runs in.
enum class FolderChoice {
    Default,     // as FolderToRun says
    UserFolder,  // the per-user folder, as the desktop menu starts it
    Here,        // the folder it was started in
};

struct CommandLine {
    enum class Action { Run, Help, Mistake };
    Action action = Action::Run;
    std::string mistake;  // what is wrong, for Mistake

    bool fullscreen = false;
    bool integerScaling = false;
    std::string recordPath;  // empty: no recording
    std::string replayPath;  // empty: the keyboard plays
    FolderChoice folder = FolderChoice::Default;
    // The relay to host a network game at (NETWORK.md); none: no network game.
    std::optional<RelayAddress> hostAt;
    // The relay of a network game to follow, and its room's code as given; none: no game to
    // follow. `player`: the seat asked for (2..4), 0 for any free one.
    std::optional<RelayAddress> joinAt;
    std::string roomCode;
    uint8_t player = 0;
};

// `args` are the arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string_view>& args);

// Whether the program runs in the per-user folder: when asked to, or, for an installed
// program not told --here, when the folder it was started in has no settings file; a program
// of the build tree runs where it was started unless asked, as under DOS.
bool RunsInUserFolder(FolderChoice choice, bool installed, bool settingsFileHere);

// The usage lines for `program`, each ended by a line feed, with the network game's options
// for a program that `plays` one; the version on a line of its own follows them in --help.
std::string Usage(std::string_view program, bool plays);
