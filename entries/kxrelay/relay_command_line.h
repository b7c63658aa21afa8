#pragma once
// kxrelay's command line, pure: the options it gives, or why not.

#include <string>
#include <variant>
#include <vector>

#include "relay/relay_server.h"

struct RelayHelp {};

// The arguments after the program's name.
std::variant<relay::RelayOptions, RelayHelp, std::string> ParseRelayCommandLine(
    const std::vector<std::string>& args);

// What --help shows.
extern const char* const kRelayUsage;
