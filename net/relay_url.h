#pragma once
// A relay's address as a URL names it, ws://HOST[:PORT] (port 80 by default) or
// wss://HOST[:PORT] (443), HOST as net/host_port.h reads it (an IPv6 address in brackets:
// ws://[::1]:7777), and a room's, the relay's URL followed by /CODE. Pure: the command lines of
// kxsim and of the window read them.

#include <optional>
#include <string>
#include <string_view>

#include "net/messages.h"

struct RelayAddress {
    std::string host;  // an IPv6 address without its brackets
    int port = 0;
    bool tls = false;
    friend bool operator==(const RelayAddress&, const RelayAddress&) = default;
};

struct RoomAddress {
    RelayAddress relay;
    net::RoomCode code{};
    friend bool operator==(const RoomAddress&, const RoomAddress&) = default;
};

// A relay's URL (a '/' after it, or nothing); none when `text` is not one.
std::optional<RelayAddress> ParseRelayUrl(std::string_view text);
// A relay's URL, '/', and a room's code; none when `text` is not that.
std::optional<RoomAddress> ParseRoomUrl(std::string_view text);

// The URL of `relay`, as others join with it (the port always shown).
std::string RelayUrl(const RelayAddress& relay);
