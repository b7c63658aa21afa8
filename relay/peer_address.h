#pragma once
// Where a connection came from, as the relay's log shows it and as its per-address caps count
// it.

#include <sys/socket.h>

#include <optional>
#include <string>
#include <string_view>

namespace relay {

struct PeerAddress {
    std::string text;  // as the log shows it: 192.0.2.7, 2001:db8::7
    // What the caps count under: an IPv4 address as itself, an IPv6 one by its first 64
    // bits (2001:db8:0:1::/64), the block a household or a host is given.
    std::string key;
};

// From a socket's peer address; an IPv4 address mapped into IPv6 is the IPv4 address.
PeerAddress PeerAddressOf(const sockaddr_storage& address);

// From an address as text (192.0.2.7, 2001:db8::7; spaces around it are passed over), as a
// reverse proxy names its client; none when it is no IPv4 or IPv6 address.
std::optional<PeerAddress> PeerAddressOf(std::string_view text);

}  // namespace relay
