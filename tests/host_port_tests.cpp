// HOST:PORT as a URL's authority or kxrelay's --listen writes it: names, IPv4 and bracketed
// IPv6 addresses, the port's bounds, and the text written back.

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "net/host_port.h"

namespace {

// Checks the parser and the writer of host and port text against tables of cases. The first test
// feeds ParseHostPort a text, a lowest allowed port and an optional default port, and expects
// either the parts or nothing. The second writes a host and port with HostPortText, then parses
// the result to show that the two functions agree.
TEST(HostPort, ReadsANameOrAnAddressAndAPortInItsBounds) {
    struct Case {
        std::string_view text;
        int minPort;
        // Stands in when the text has no port part; when empty, a text without a port is refused.
        std::optional<int> defaultPort;
        std::optional<HostPort> parsed;
    };
    // The default replaces a missing port, not a bad one: with 80 as default, "relay" gives 80,
    // but "relay:" and "relay:0" are refused. Brackets are dropped from the parsed host, and
    // without them "::1:7777" is refused, since its last colon could belong to the address.
    const Case cases[] = {
        {"127.0.0.1:7777", 1, {}, HostPort{"127.0.0.1", 7777}},
        {"relay.example.org:443", 1, {}, HostPort{"relay.example.org", 443}},
        {"my_relay-2:1", 1, {}, HostPort{"my_relay-2", 1}},
        {"localhost:65535", 1, {}, HostPort{"localhost", 65535}},
        {"127.0.0.1:0", 0, {}, HostPort{"127.0.0.1", 0}},
        {"0.0.0.0:443", 0, {}, HostPort{"0.0.0.0", 443}},
        {"[::1]:7777", 0, {}, HostPort{"::1", 7777}},
        {"[::]:0", 0, {}, HostPort{"::", 0}},
        {"[2001:db8::7]:80", 1, {}, HostPort{"2001:db8::7", 80}},
        {"[::ffff:127.0.0.1]:80", 1, {}, HostPort{"::ffff:127.0.0.1", 80}},
        {"relay", 1, 80, HostPort{"relay", 80}},
        {"[::1]", 1, 443, HostPort{"::1", 443}},
        {"relay:8080", 1, 80, HostPort{"relay", 8080}},
        // The port: there, a number, in its bounds.
        {"7777", 0, {}, std::nullopt},
        {"relay", 1, {}, std::nullopt},
        {"relay:", 1, 80, std::nullopt},
        {"relay:0", 1, 80, std::nullopt},
        {"relay:65536", 0, {}, std::nullopt},
        {"relay:80x", 1, {}, std::nullopt},
        {"relay:-1", 0, {}, std::nullopt},
        {"relay:+80", 1, {}, std::nullopt},
        {"relay:80:81", 1, {}, std::nullopt},
        // The host: there, a name or an address, an IPv6 one in brackets.
        {":7777", 0, {}, std::nullopt},
        {"", 1, 80, std::nullopt},
        {"::1:7777", 0, {}, std::nullopt},
        {"[::1:7777", 0, {}, std::nullopt},
        {"[]:7777", 0, {}, std::nullopt},
        {"[relay]:7777", 0, {}, std::nullopt},
        {"[127.0.0.1]:7777", 0, {}, std::nullopt},
        {"[::1]7777", 0, {}, std::nullopt},
        {"[::1]x:7777", 0, {}, std::nullopt},
        {"user@relay:7777", 0, {}, std::nullopt},
        {"re lay:7777", 0, {}, std::nullopt},
        {"relay?room:7777", 0, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The quotes keep an empty text visible in a failure message.
        SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
        EXPECT_EQ(ParseHostPort(c.text, c.minPort, c.defaultPort), c.parsed);
    }
}

TEST(HostPort, WritesWhatItReadsBackAnIpv6HostInBrackets) {
    struct Case {
        std::string_view host;
        int port;
        std::string_view text;
    };
    // The host is given without brackets; the writer has to add them when it is an IPv6 address.
    const Case cases[] = {
        {"127.0.0.1", 7777, "127.0.0.1:7777"},
        {"relay.example.org", 443, "relay.example.org:443"},
        {"::1", 7777, "[::1]:7777"},
        {"2001:db8::7", 0, "[2001:db8::7]:0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HostPortText(c.host, c.port), c.text);
        // The lowest port is 0 here because one case writes port 0, which a minimum of 1 would
        // refuse on the way back.
        EXPECT_EQ(ParseHostPort(c.text, 0), (HostPort{std::string(c.host), c.port}));
    }
}

}  // namespace
