#pragma once
// A test's talk with a kxrelay of its own (relay_process.h): a room opened, a peer joined, the
// message expected next, a refusal and the close after it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/relay_process.h"

// Long enough for a message on loopback, for the checks that one does not come.
inline constexpr std::chrono::milliseconds kNothingComes{300};

template <typename M>
M Expect(net::RelayClient& client) {
    auto message = ReceiveMessage(client);
    if (!message) {
        ADD_FAILURE() << "no message came";
        return M{};
    }
    if (!std::holds_alternative<M>(*message)) {
        ADD_FAILURE() << "another message came: type " << static_cast<int>(net::TypeOf(*message));
        return M{};
    }
    return std::get<M>(*message);
}

// The message it got was a refusal for `reason`, and then the relay closed it.
inline void ExpectRefusedAndClosed(net::RelayClient& client, net::RefusalReason reason) {
    EXPECT_EQ(Expect<net::Refused>(client).reason, reason);
    EXPECT_FALSE(client.Receive(kRelayWait));
    EXPECT_TRUE(client.Closed());
}

struct Room {
    std::unique_ptr<net::RelayClient> host;
    net::Opened opened;
};

inline Room OpenRoom(const RelayProcess& relay) {
    Room room{ConnectTo(relay.Endpoint()), {}};
    EXPECT_TRUE(room.host);
    if (!room.host) return room;
    EXPECT_TRUE(SendMessage(*room.host, net::Open{}));
    room.opened = Expect<net::Opened>(*room.host);
    return room;
}

// A peer in the room: it was told its number, and so was the host.
inline std::unique_ptr<net::RelayClient> JoinAs(const RelayProcess& relay, Room& room,
                                                net::Role role, uint32_t* peer = nullptr,
                                                uint8_t player = 0) {
    auto client = ConnectTo(relay.Endpoint());
    EXPECT_TRUE(client);
    if (!client) return client;
    net::SlotToken token{};
    token.fill(player);
    EXPECT_TRUE(SendMessage(*client, net::Join{room.opened.code, role, player, token}));
    const net::Joined joined = Expect<net::Joined>(*client);
    EXPECT_EQ(Expect<net::PeerJoined>(*room.host),
              (net::PeerJoined{joined.peer, role, player, token}));
    if (peer) *peer = joined.peer;
    return client;
}

inline std::vector<uint8_t> JoinTo(const net::RoomCode& code) {
    return net::Encode(net::Join{code, net::Role::Pad, 0, {}});
}
