#pragma once
// A relay's address as a URL names it, ws://HOST[:PORT] (port 80 by default) or
// wss://HOST[:PORT] (443), and a room's, the relay's URL followed by /CODE. Pure: the command
// lines of kxsim and of the window read them.

#include <optional>
#include <string>
#include <string_view>

struct RelayAddress {
    std::string host;
    int port = 0;
    bool tls = false;
    friend bool operator==(const RelayAddress&, const RelayAddress&) = default;
};

// A relay's URL, and after it the room's code when `withCode` (into `code`); none when it is
// not one.
std::optional<RelayAddress> ParseRelayUrl(std::string_view text, bool withCode, std::string& code);

// The URL of `relay`, as others join with it (the port always shown).
std::string RelayUrl(const RelayAddress& relay);
