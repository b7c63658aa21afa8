// The relay's rooms without a socket: what they do when the random bytes of a room's code
// and token do not come.

#include <gtest/gtest.h>

#include <variant>

#include "net/message_codec.h"
#include "relay/relay_rooms.h"

namespace {

using namespace net;

TEST(RelayRooms, RefusesARoomWhileNoRandomBytesComeAndOpensOneOnceTheyDo) {
    for (const int failingCall : {1, 2}) {  // the code's bytes, the token's
        int calls = 0;
        bool failing = true;
        relay::RelayRooms rooms({}, [&](std::span<uint8_t> bytes) -> Expected<void> {
            ++calls;
            if (failing && calls == failingCall) return Failure{"Function not implemented"};
            for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(calls);
            return {};
        });
        rooms.Connected(1);
        rooms.Received(1, Encode(Open{}));
        const auto refused = rooms.TakeNext(1);
        ASSERT_TRUE(refused);
        EXPECT_EQ(DecodeReceived(refused), Message(Refused{RefusalReason::RelayFull}));
        EXPECT_FALSE(rooms.InRoom(1));
        EXPECT_TRUE(rooms.ToClose(1));

        failing = false;
        rooms.Connected(2);
        rooms.Received(2, Encode(Open{}));
        const auto opened = DecodeReceived(rooms.TakeNext(2));
        ASSERT_TRUE(opened && std::holds_alternative<Opened>(*opened));
        EXPECT_TRUE(rooms.InRoom(2));
    }
}

}  // namespace
