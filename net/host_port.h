#pragma once
// A host and a port as a URL's authority or a listening address writes them: NAME:PORT,
// A.B.C.D:PORT or [IPV6]:PORT, the IPv6 address in brackets so that its colons are not the
// port's. Pure: the relay URLs and kxrelay's --listen read them.

#include <optional>
#include <string>
#include <string_view>

struct HostPort {
    std::string host;  // a name, an IPv4 address, or an IPv6 address without its brackets
    int port = 0;
    friend bool operator==(const HostPort&, const HostPort&) = default;
};

// HOST:PORT, HOST a name of letters, digits, '-', '.' and '_' (an IPv4 address is one), or an
// IPv6 address in brackets; PORT a decimal number in minPort..65535. Without ":PORT", the port
// is `defaultPort`, and none is a mistake when there is none.
std::optional<HostPort> ParseHostPort(std::string_view text, int minPort,
                                      std::optional<int> defaultPort = std::nullopt);

// HOST:PORT as ParseHostPort reads it back: an IPv6 host in brackets.
std::string HostPortText(std::string_view host, int port);
