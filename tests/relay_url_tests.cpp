// A relay's URL and a room's, as the command lines of kxsim and the window take them: the
// schemes, the default ports, IPv6 addresses in brackets, the room's code, and what is refused.

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "net/relay_url.h"

namespace {

constexpr std::string_view kCode = "abcdefghijklmn23";

TEST(RelayUrl, ReadsARelaysUrlWithItsDefaultPortAndNoPath) {
    struct Case {
        std::string_view text;
        std::optional<RelayAddress> relay;
    };
    const Case cases[] = {
        {"ws://127.0.0.1:7777", RelayAddress{"127.0.0.1", 7777, false}},
        {"ws://relay.example.org", RelayAddress{"relay.example.org", 80, false}},
        {"ws://relay.example.org/", RelayAddress{"relay.example.org", 80, false}},
        {"wss://relay.example.org", RelayAddress{"relay.example.org", 443, true}},
        {"wss://relay.example.org:8443/", RelayAddress{"relay.example.org", 8443, true}},
        {"ws://localhost:7800", RelayAddress{"localhost", 7800, false}},
        {"ws://[::1]:7777", RelayAddress{"::1", 7777, false}},
        {"ws://[::1]", RelayAddress{"::1", 80, false}},
        {"wss://[2001:db8::7]/", RelayAddress{"2001:db8::7", 443, true}},
        // Not a relay's URL.
        {"http://relay:80", std::nullopt},
        {"WS://relay", std::nullopt},
        {"ws:/relay", std::nullopt},
        {"relay:7777", std::nullopt},
        {"", std::nullopt},
        {"ws://", std::nullopt},
        {"ws:///", std::nullopt},
        {"ws://:7777", std::nullopt},
        {"ws://relay:0", std::nullopt},
        {"ws://relay:65536", std::nullopt},
        {"ws://relay:", std::nullopt},
        {"ws://relay:80x", std::nullopt},
        {"ws://::1:7777", std::nullopt},
        {"ws://[::1:7777", std::nullopt},
        {"ws://[relay]:7777", std::nullopt},
        {"ws://user@relay", std::nullopt},
        {"ws://relay?x=1", std::nullopt},
        // A relay's URL has no path: a room's code is for joining.
        {"ws://relay/room", std::nullopt},
        {"ws://relay:7777/abcdefghijklmn23", std::nullopt},
        {"ws://relay//", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
        EXPECT_EQ(ParseRelayUrl(c.text), c.relay);
    }
}

TEST(RelayUrl, ReadsARoomsUrlAsTheRelaysAndAValidCode) {
    const net::RoomCode code = *net::ParseRoomCode(kCode);
    struct Case {
        std::string_view text;
        std::optional<RoomAddress> room;
    };
    const Case cases[] = {
        {"ws://127.0.0.1:7777/abcdefghijklmn23", RoomAddress{{"127.0.0.1", 7777, false}, code}},
        {"wss://relay.example.org/abcdefghijklmn23",
         RoomAddress{{"relay.example.org", 443, true}, code}},
        {"ws://[::1]:7777/abcdefghijklmn23", RoomAddress{{"::1", 7777, false}, code}},
        {"wss://relay.example.org/zzzzzzzzzzzzzzzz",
         RoomAddress{{"relay.example.org", 443, true}, *net::ParseRoomCode("zzzzzzzzzzzzzzzz")}},
        // No code, or not a code: 16 of a-z and 2-7.
        {"ws://127.0.0.1:7777", std::nullopt},
        {"ws://127.0.0.1:7777/", std::nullopt},
        {"ws://relay/ABCDEFGHIJKLMN23", std::nullopt},
        {"ws://relay/abcdefghijklmn01", std::nullopt},
        {"ws://relay/abcdefghijklmn2", std::nullopt},
        {"ws://relay/abcdefghijklmn234", std::nullopt},
        {"ws://relay/abcdefghijklmn23/", std::nullopt},
        // Nor a relay's URL before it.
        {"http://relay/abcdefghijklmn23", std::nullopt},
        {"ws://:7777/abcdefghijklmn23", std::nullopt},
        {"ws://::1:7777/abcdefghijklmn23", std::nullopt},
        {"ws://relay:0/abcdefghijklmn23", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
        EXPECT_EQ(ParseRoomUrl(c.text), c.room);
    }
}

TEST(RelayUrl, WritesTheUrlWithItsPortThatReadsBackTheSame) {
    struct Case {
        RelayAddress relay;
        std::string_view url;
    };
    const Case cases[] = {
        {{"127.0.0.1", 7777, false}, "ws://127.0.0.1:7777"},
        {{"relay.example.org", 80, false}, "ws://relay.example.org:80"},
        {{"relay.example.org", 443, true}, "wss://relay.example.org:443"},
        {{"::1", 7777, false}, "ws://[::1]:7777"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RelayUrl(c.relay), c.url);
        EXPECT_EQ(ParseRelayUrl(RelayUrl(c.relay)), c.relay);
        EXPECT_EQ(ParseRoomUrl(RelayUrl(c.relay) + "/" + std::string(kCode)),
                  (RoomAddress{c.relay, *net::ParseRoomCode(kCode)}));
    }
}

}  // namespace
