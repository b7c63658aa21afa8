// A network game's host through a real kxrelay on 127.0.0.1: remote pads seat on players 2..4
// and their pushes arrive in the host's BIOS keyboard as those players' configured keys; a
// hostile pad is dropped while the others' keys still arrive; the stream reaches a follower,
// with each remote player's lag as its pings report it.

#include <gtest/gtest.h>

#include "netplay/network_host.h"
#include "tests/support/relay_process.h"
#include "tests/support/shipped_steering_keys.h"

namespace {

using namespace std::chrono_literals;

struct Remote {
    std::unique_ptr<net::RelayClient> client;
    net::Seat seat;
};

class NetworkHostAtARelay : public testing::Test {
  protected:
    void SetUp() override {
        auto opened = NetworkHost::Open(relay_.Endpoint(), ShippedSteeringKeys());
        ASSERT_TRUE(opened) << opened.error();
        host_ = std::move(*opened);
    }

    // A pad joins, and the host seats it.
    Remote Join(net::Role role, uint8_t player = 0, net::SlotToken token = {}) {
        Remote remote{ConnectTo(relay_.Endpoint()), {}};
        EXPECT_TRUE(remote.client);
        if (!remote.client) return remote;
        EXPECT_TRUE(SendMessage(*remote.client, net::Join{host_->Code(), role, player, token}));
        EXPECT_TRUE(ReceiveMessage(*remote.client));  // Joined
        host_->Serve(keyboard_, 200ms);
        const auto seat = ReceiveMessage(*remote.client);
        EXPECT_TRUE(seat && std::holds_alternative<net::Seat>(*seat));
        if (seat && std::holds_alternative<net::Seat>(*seat))
            remote.seat = std::get<net::Seat>(*seat);
        return remote;
    }

    // What the keyboard holds after the host served the relay a while.
    std::vector<BiosKey> KeysAfterServing() {
        host_->Serve(keyboard_, 300ms);
        std::vector<BiosKey> keys;
        while (auto key = keyboard_.Take()) keys.push_back(*key);
        return keys;
    }

    RelayProcess relay_;
    std::unique_ptr<NetworkHost> host_;
    Keyboard keyboard_;
};

TEST_F(NetworkHostAtARelay, PutsEachRemotePlayersPushesInTheKeyboardAsItsConfiguredKeys) {
    Remote three = Join(net::Role::Pad, 3);
    Remote two = Join(net::Role::Pad);
    Remote four = Join(net::Role::Follower);
    EXPECT_EQ(three.seat.player, 3);
    EXPECT_EQ(two.seat.player, 2);
    EXPECT_EQ(four.seat.player, 4);

    ASSERT_TRUE(SendMessage(*three.client, net::Steer{2}));
    ASSERT_TRUE(SendMessage(*two.client, net::Steer{1}));
    ASSERT_TRUE(SendMessage(*four.client, net::Steer{4}));
    ASSERT_TRUE(SendMessage(*two.client, net::Space{}));
    const auto keys = KeysAfterServing();
    // Each peer's in its order; the relay keeps no order between peers.
    auto has = [&](BiosKey key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
    EXPECT_EQ(keys.size(), 4u);
    EXPECT_TRUE(has({'l', 38}));
    EXPECT_TRUE(has({0, 72}));
    EXPECT_TRUE(has({'4', 5}));
    EXPECT_TRUE(has({' ', 57}));

    ASSERT_TRUE(SendMessage(*two.client, net::Ping{41}));
    host_->Serve(keyboard_, 200ms);
    EXPECT_EQ(ReceiveMessage(*two.client), net::Message{net::Pong{41}});
}

TEST_F(NetworkHostAtARelay, DropsAHostilePadWhileTheOthersKeysStillArrive) {
    Remote honest = Join(net::Role::Pad);
    Remote hostile = Join(net::Role::Pad);
    ASSERT_TRUE(hostile.client->Send(std::vector<uint8_t>{0x01, 0x01, 0x00, 0x07}));
    host_->Serve(keyboard_, 200ms);
    const auto refused = ReceiveMessage(*hostile.client);
    ASSERT_TRUE(refused && std::holds_alternative<net::Refused>(*refused));
    EXPECT_EQ(std::get<net::Refused>(*refused).reason, net::RefusalReason::DroppedByHost);
    ASSERT_TRUE(SendMessage(*honest.client, net::Steer{3}));
    EXPECT_EQ(KeysAfterServing(), (std::vector<BiosKey>{{0, 80}}));

    // A flood is dropped too.
    Remote flood = Join(net::Role::Pad);
    for (int i = 0; i <= RemotePads::kMessagesPerSecond; ++i)
        ASSERT_TRUE(SendMessage(*flood.client, net::Steer{1}));
    // Of the keys before it, the buffer keeps what fits, as the BIOS did.
    static_assert(RemotePads::kMessagesPerSecond > Keyboard::kCapacity);
    EXPECT_EQ(KeysAfterServing().size(), static_cast<size_t>(Keyboard::kCapacity));
    const auto dropped = ReceiveMessage(*flood.client);
    ASSERT_TRUE(dropped && std::holds_alternative<net::Refused>(*dropped));
}

TEST_F(NetworkHostAtARelay, GivesARejoiningPlayerItsSeatBackForItsToken) {
    Remote first = Join(net::Role::Pad);
    const net::Seat seat = first.seat;
    first.client.reset();
    host_->Serve(keyboard_, 200ms);  // it left
    Remote other = Join(net::Role::Pad);
    EXPECT_NE(other.seat.player, seat.player);
    Remote back = Join(net::Role::Pad, 0, seat.token);
    EXPECT_EQ(back.seat, seat);
}

TEST_F(NetworkHostAtARelay, PublishesItsStreamToFollowers) {
    Remote follower = Join(net::Role::Follower);
    ASSERT_TRUE(host_->Publish(net::Start{}));
    ASSERT_TRUE(host_->Publish(net::Key{'w', 17}));
    EXPECT_EQ(ReceiveMessage(*follower.client), net::Message{net::Start{}});
    EXPECT_EQ(ReceiveMessage(*follower.client), net::Message{(net::Key{'w', 17})});
}

// The stream messages a follower got within `timeout` (its Pongs and Seat left out).
std::vector<net::Message> StreamMessages(net::RelayClient& client,
                                         std::chrono::milliseconds timeout) {
    std::vector<net::Message> messages;
    while (const auto message = ReceiveMessage(client, timeout))
        if (net::ClassOf(static_cast<uint8_t>(net::TypeOf(*message))) == net::MessageClass::Stream)
            messages.push_back(*message);
    return messages;
}

TEST_F(NetworkHostAtARelay, PublishesEachPlayersLagAsItsPingsReportItWhileTheStreamRuns) {
    Remote follower = Join(net::Role::Follower);
    Remote pad = Join(net::Role::Pad);
    ASSERT_EQ(follower.seat.player, 2);
    ASSERT_EQ(pad.seat.player, 3);
    const auto ping = [&](Remote& remote, uint16_t lagMs) {
        ASSERT_TRUE(SendMessage(*remote.client, net::Ping{lagMs, lagMs}));
        host_->Serve(keyboard_, 200ms);
    };
    ping(pad, 150);  // before the stream: known, not published
    EXPECT_EQ(host_->LagMs(3), 150);
    ASSERT_TRUE(host_->Publish(net::Start{}));
    host_->Serve(keyboard_, 100ms);
    ping(pad, 160);  // too small a change to tell
    EXPECT_EQ(host_->LagMs(3), 160);
    ping(pad, 190);
    ping(follower, 80);
    pad.client.reset();  // it left: its lag is unknown
    host_->Serve(keyboard_, 300ms);
    EXPECT_FALSE(host_->LagMs(3));
    EXPECT_EQ(host_->LagMs(2), 80);
    ASSERT_TRUE(host_->Publish(net::End{}));
    ping(follower, 300);  // after the end: nothing more
    EXPECT_EQ(host_->LagMs(2), 300);
    const std::vector<net::Message> expected{net::Start{},
                                             net::Lag{3, 150},
                                             net::Lag{3, 190},
                                             net::Lag{2, 80},
                                             net::Lag{3, net::kLagUnknownMs},
                                             net::End{}};
    EXPECT_EQ(StreamMessages(*follower.client, 300ms), expected);
}

TEST_F(NetworkHostAtARelay, PublishesAKnownLagAgainEveryFewSeconds) {
    Remote follower = Join(net::Role::Follower);
    ASSERT_TRUE(host_->Publish(net::Start{}));
    ASSERT_TRUE(SendMessage(*follower.client, net::Ping{1, 90}));
    const auto until = std::chrono::steady_clock::now() + NetworkHost::kLagRepeat + 1s;
    while (std::chrono::steady_clock::now() < until) host_->Serve(keyboard_, 100ms);
    const std::vector<net::Message> expected{net::Start{}, net::Lag{2, 90}, net::Lag{2, 90}};
    EXPECT_EQ(StreamMessages(*follower.client, 300ms), expected);
}

}  // namespace
