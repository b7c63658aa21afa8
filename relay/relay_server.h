#pragma once
// The relay's WebSocket server on libwebsockets: it takes connections (checking a browser's
// Origin), hands each whole binary message to RelayRooms, writes out what the rooms queue, and
// closes refused and idle connections.

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "relay/relay_rooms.h"

namespace relay {

struct RelayOptions {
    // The one address listened on: IPv4, IPv6 (without brackets) or a name.
    std::string address = "127.0.0.1";
    int port = 7777;  // 0: any free one
    // Both or neither: TLS (wss://) with this certificate chain and private key, in PEM files.
    std::optional<std::string> certPath;
    std::optional<std::string> keyPath;
    // The Origin headers a browser's connection may carry; one without the header is let in.
    std::vector<std::string> allowedOrigins;
    // A reverse proxy's address (such as 127.0.0.1, an nginx on this machine): a connection
    // from there is counted, and logged, as the client its X-Forwarded-For header names.
    std::optional<std::string> proxy;
    RelayLimits limits;
    // A connection in a room that sends nothing for that long is closed; one not yet in a room
    // has kJoinSeconds at most. Checked once a second.
    std::chrono::seconds idle{60};
    static constexpr std::chrono::seconds kJoinSeconds{10};
};

// Serves until `stop` is set, which a signal handler may do; first writes a line
// "kxrelay: listening on ws://ADDRESS:PORT/" (wss with TLS) to standard error, then its log.
// Returns the exit status: 0 when stopped, 2 when `address` names no address of this machine,
// 1 when it could not listen otherwise (the reason on standard error).
int RunRelay(const RelayOptions& options, const std::atomic<bool>& stop);

}  // namespace relay
