// Where a connection came from, as the relay's log and per-address caps see it.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>

#include "relay/peer_address.h"

namespace {

// Checks that an address gives the same text and key whether it comes as a socket address or as a
// string. AddressOf builds the socket form: a colon means IPv6, since dotted IPv4 has none, and
// the rest of the structure, port included, stays zero. A literal that inet_pton refuses fails the
// test there.
sockaddr_storage AddressOf(const char* text) {
    sockaddr_storage address{};
    if (std::strchr(text, ':')) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
        in6.sin6_family = AF_INET6;
        EXPECT_EQ(inet_pton(AF_INET6, text, &in6.sin6_addr), 1) << text;
    } else {
        auto& in = reinterpret_cast<sockaddr_in&>(address);
        in.sin_family = AF_INET;
        EXPECT_EQ(inet_pton(AF_INET, text, &in.sin_addr), 1) << text;
    }
    return address;
}

TEST(RelayPeerAddress, CountsIPv4ByItsAddressAndIPv6ByItsFirst64Bits) {
    const struct {
        const char* address;
        const char* text;
        const char* key;
    } cases[] = {
        {"192.0.2.7", "192.0.2.7", "192.0.2.7"},
        {"::ffff:192.0.2.7", "192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2:aaaa:bbbb:cccc:dddd",
         "2001:db8:1:2::/64"},
        {"2001:db8:1:2::9", "2001:db8:1:2::9", "2001:db8:1:2::/64"},
        {"::1", "::1", "::/64"},
    };
    // An IPv4 address mapped into IPv6 must come out as plain IPv4, so both forms share one count.
    // The two 2001:db8:1:2 addresses differ only past their first four groups, 4 x 16 = 64 bits,
    // so they keep their own texts but share a key.
    for (const auto& c : cases) {
        const relay::PeerAddress peer = relay::PeerAddressOf(AddressOf(c.address));
        EXPECT_EQ(peer.text, c.text) << c.address;
        EXPECT_EQ(peer.key, c.key) << c.address;
        // As a proxy names it, the same.
        const auto named = relay::PeerAddressOf(std::string_view(c.address));
        // Stops the test here on an empty result, because the next lines dereference it.
        ASSERT_TRUE(named) << c.address;
        EXPECT_EQ(named->text, c.text) << c.address;
        EXPECT_EQ(named->key, c.key) << c.address;
    }
}

// A proxy's header may hold anything: only a whole address is one.
TEST(RelayPeerAddress, TakesAnAddressAsTextOnlyWhenItIsOne) {
    // Spaces around an address are dropped, yet a lone space is still refused below.
    EXPECT_EQ(relay::PeerAddressOf(std::string_view(" 192.0.2.7 "))->text, "192.0.2.7");
    for (const char* text :
         {"", " ", "192.0.2", "192.0.2.7:80", "[::1]", "unknown", "192.0.2.7x", "2001:db8::1::2"})
        EXPECT_FALSE(relay::PeerAddressOf(std::string_view(text))) << text;
}

}  // namespace
