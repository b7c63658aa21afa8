#pragma once
// kxrelay's command line:
//   kxrelay [--listen ADDRESS:PORT] [--cert FILE --key FILE] [--allow-origin ORIGIN]...
//           [--proxy ADDRESS]
//           [--max-peers N] [--max-rooms N] [--max-stream-bytes N] [--max-bytes N]
//           [--max-connections-per-address N] [--max-rooms-per-address N]
//           [--max-peers-per-address N] [--opens-per-second N]
//           [--idle-seconds N] [--host-grace-seconds N]
//   kxrelay --help
// Pure: it reads the arguments and says what they ask for.

#include <string>
#include <string_view>
#include <vector>

#include "relay/relay_server.h"

struct RelayCommandLine {
    enum class Action { Run, Help, Mistake };
    Action action = Action::Run;
    std::string mistake;  // what is wrong, for Mistake

    relay::RelayOptions options;
};

// `args` are the arguments after the program's name. The first mistake, read from the left, is
// the one told; --help before it wins.
RelayCommandLine ParseRelayCommandLine(const std::vector<std::string_view>& args);

// What --help shows.
extern const char* const kRelayUsage;
