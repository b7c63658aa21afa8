#pragma once
// kxsim's command line:
//   kxsim [--keys FILE] [--screens FILE] [--clock HH:MM:SS.hh] [--clock-step-us N]
//         [--snapshots DIR] [--last-screen FILE] [--no-graphics]
//         [--host ws://HOST[:PORT] [--serve-ms N]
//          | --join ws://HOST[:PORT]/CODE [--player N]] PROGRAM
//   kxsim --help
// Pure: it reads the arguments and says what they ask for; the files they name are opened by
// kxsim itself.

#include <string>
#include <string_view>
#include <vector>

#include "machines/headless/headless_machine.h"
#include "net/relay_url.h"

struct KxsimCommandLine {
    enum class Action { Run, Help, Mistake };
    enum class Program { Kxcfg, Kormivex };

    Action action = Action::Run;
    std::string mistake;  // what is wrong, for Mistake

    Program program = Program::Kxcfg;
    // The clock, its step and whether graphics can open; snapshotDir as given (still to be
    // made). The keys and the screens' stream come from the files below.
    HeadlessOptions options;
    std::string keysPath;        // empty: no key script
    std::string screensPath;     // empty: no screen records
    std::string lastScreenPath;  // empty: no picture of the last screen

    // Network play (NETWORK.md): the run hosts a room at the relay, or follows the host of
    // room `roomCode` there (its keyboard the host's stream, no key script), asking for the
    // seat of `player` (2..4; 0: any).
    enum class Network { None, Host, Join };
    Network network = Network::None;
    RelayAddress relay;
    std::string roomCode;
    uint8_t player = 0;
    // A host serves the relay this long at each look that finds no key (0: only what has
    // come), so its run goes at a pace its remote players can steer.
    uint64_t serveMs = 0;
};

// The usage lines, each ended by a line feed: after a mistake, and in --help before the version.
extern const char* const kKxsimUsage;

// `args` are the arguments after kxsim's own name. The first mistake, read from the left, is
// the one told; --help before it wins.
KxsimCommandLine ParseKxsimCommandLine(const std::vector<std::string_view>& args);
