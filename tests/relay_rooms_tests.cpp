// The relay's rooms without a socket: what they do when the random bytes of a room's code
// and token do not come.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "net/message_codec.h"
#include "relay/relay_rooms.h"

namespace {

using namespace net;

// The next message the rooms have for a connection, decoded.
std::optional<Message> NextOf(relay::RelayRooms& rooms, relay::ConnectionId id) {
    std::optional<Message> next;
    rooms.TakeWaiting(id, [&](std::span<const uint8_t> bytes) {
        if (next) return false;
        auto decoded = Decode(bytes);
        if (auto* message = std::get_if<Message>(&decoded)) next = *message;
        return true;
    });
    return next;
}

TEST(RelayRooms, RefusesARoomWhileNoRandomBytesComeAndOpensOneOnceTheyDo) {
    for (const int failingCall : {1, 2}) {  // the code's bytes, the token's
        int calls = 0;
        bool failing = true;
        std::vector<std::string> log;
        relay::RelayRooms rooms(
            {},
            [&](std::span<uint8_t> bytes) -> Expected<void> {
                ++calls;
                if (failing && calls == failingCall) return Failure{"Function not implemented"};
                for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(calls);
                return {};
            },
            [&](const std::string& line) { log.push_back(line); });
        const relay::PeerAddress from{"192.0.2.7", "192.0.2.7"};
        const auto now = relay::Clock::now();
        rooms.Connected(1, from);
        rooms.Received(1, Encode(Open{}), now);
        EXPECT_EQ(NextOf(rooms, 1), Message(Refused{RefusalReason::RelayFull}));
        EXPECT_FALSE(rooms.InRoom(1));
        EXPECT_TRUE(rooms.ToClose(1));
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind("refused 192.0.2.7 (reason 9, relay full): no random bytes", 0), 0u)
            << log[0];

        failing = false;
        rooms.Connected(2, from);
        rooms.Received(2, Encode(Open{}), now);
        const auto opened = NextOf(rooms, 2);
        ASSERT_TRUE(opened && std::holds_alternative<Opened>(*opened));
        EXPECT_TRUE(rooms.InRoom(2));
    }
}

}  // namespace
