// The host's remote players: who gets which seat, what each push gives the keyboard (the
// player's configured key, as a game pad's), and which peers are dropped.

#include <gtest/gtest.h>

#include "net/message_codec.h"
#include "netplay/remote_pads.h"
#include "tests/support/shipped_steering_keys.h"

namespace {

using namespace std::chrono_literals;

net::SlotToken Token(uint8_t fill) {
    net::SlotToken token;
    token.fill(fill);
    return token;
}

const net::SlotToken kNone{};
const RemotePads::Clock::time_point kStart{};

TEST(RemotePadsSeats, GoToTheAskedPlayerOrTheLowestFreeFrom2) {
    RemotePads pads(ShippedSteeringKeys());
    EXPECT_EQ(pads.Seat(10, 3, kNone, Token(1)), (net::Seat{3, Token(1)}));
    EXPECT_EQ(pads.Seat(11, 0, kNone, Token(2)), (net::Seat{2, Token(2)}));
    EXPECT_EQ(pads.Seat(12, 3, kNone, Token(3)), (net::Seat{4, Token(3)})) << "3 is taken";
    EXPECT_FALSE(pads.Seat(13, 0, kNone, Token(4))) << "every seat is held";
    EXPECT_EQ(pads.PlayerOf(10), 3);
    EXPECT_EQ(pads.PlayerOf(12), 4);
    EXPECT_FALSE(pads.PlayerOf(13));
}

TEST(RemotePadsSeats, StayForTheirTokenWhenAPeerLeaves) {
    RemotePads pads(ShippedSteeringKeys());
    ASSERT_TRUE(pads.Seat(1, 0, kNone, Token(7)));
    pads.Leave(1);
    EXPECT_FALSE(pads.PlayerOf(1));
    // Another peer does not get the seat that rides on, nor with a wrong token.
    EXPECT_EQ(pads.Seat(2, 2, Token(9), Token(8))->player, 3);
    // The token takes it back.
    EXPECT_EQ(pads.Seat(3, 0, Token(7), Token(6)), (net::Seat{2, Token(7)}));
    // A token whose seat is occupied gives nothing of it.
    EXPECT_EQ(pads.Seat(4, 0, Token(7), Token(5))->player, 4);
}

struct PushCase {
    uint8_t player;
    net::Message push;
    BiosKey key;
};

TEST(RemotePadsPushes, GiveThePlayersConfiguredKeyAsAGamePadDoes) {
    RemotePads pads(ShippedSteeringKeys());
    ASSERT_EQ(pads.Seat(2, 2, kNone, Token(2))->player, 2);
    ASSERT_EQ(pads.Seat(3, 3, kNone, Token(3))->player, 3);
    ASSERT_EQ(pads.Seat(4, 4, kNone, Token(4))->player, 4);
    const PushCase cases[] = {
        {2, net::Steer{1}, {0, 72}},   {2, net::Steer{2}, {0, 77}},   {2, net::Steer{3}, {0, 80}},
        {2, net::Steer{4}, {0, 75}},   {3, net::Steer{1}, {'i', 23}}, {3, net::Steer{2}, {'l', 38}},
        {3, net::Steer{3}, {'k', 37}}, {3, net::Steer{4}, {'j', 36}}, {4, net::Steer{1}, {'8', 9}},
        {4, net::Steer{4}, {'4', 5}},  {4, net::Space{}, {' ', 57}},
    };
    auto now = kStart;
    for (const PushCase& c : cases) {
        now += 100ms;
        const RemotePads::Reply reply = pads.Take(c.player, net::Encode(c.push), now);
        EXPECT_FALSE(reply.drop);
        EXPECT_EQ(reply.key, c.key) << "player " << int(c.player);
    }
}

TEST(RemotePadsPushes, OfAPeerWithoutASeatGiveNothing) {
    RemotePads pads(ShippedSteeringKeys());
    const RemotePads::Reply reply = pads.Take(9, net::Encode(net::Steer{1}), kStart);
    EXPECT_FALSE(reply.drop);
    EXPECT_FALSE(reply.key);
}

TEST(RemotePadsPings, AreAnsweredWithTheirNonce) {
    RemotePads pads(ShippedSteeringKeys());
    const RemotePads::Reply reply = pads.Take(9, net::Encode(net::Ping{1234}), kStart);
    EXPECT_EQ(reply.pong, 1234u);
    EXPECT_FALSE(reply.key);
}

TEST(RemotePadsPings, ReportTheLagOfTheirPeersSeatUntilItLeaves) {
    RemotePads pads(ShippedSteeringKeys());
    ASSERT_EQ(pads.Seat(5, 3, kNone, Token(1))->player, 3);
    EXPECT_FALSE(pads.LagMs(3)) << "no ping came yet";
    pads.Take(5, net::Encode(net::Ping{1, 180}), kStart);
    EXPECT_EQ(pads.LagMs(3), 180);
    pads.Take(5, net::Encode(net::Ping{2, 0}), kStart + 100ms);
    EXPECT_EQ(pads.LagMs(3), 0);
    pads.Take(5, net::Encode(net::Ping{3, net::kLagUnknownMs}), kStart + 200ms);
    EXPECT_FALSE(pads.LagMs(3)) << "that much or more is none known";
    pads.Take(5, net::Encode(net::Ping{4, 65534}), kStart + 300ms);
    EXPECT_EQ(pads.LagMs(3), 65534);
    // A peer without a seat reports no one's lag, and players outside 2..4 have none.
    pads.Take(9, net::Encode(net::Ping{5, 70}), kStart + 400ms);
    for (int player : {-1, 0, 1, 2, 4, 5, 255}) EXPECT_FALSE(pads.LagMs(player)) << player;
    // An absent player's lag is none, and its rejoining peer starts afresh.
    pads.Leave(5);
    EXPECT_FALSE(pads.LagMs(3));
    ASSERT_EQ(pads.Seat(6, 0, Token(1), Token(2))->player, 3);
    EXPECT_FALSE(pads.LagMs(3));
}

TEST(RemotePadsDrops, APeerThatSendsAnythingButASteerSpaceOrPing) {
    const std::vector<std::vector<uint8_t>> hostile{
        {0x01, 0x01, 0x00, 0x05},                    // a direction beyond 4
        {0x01, 0x01, 0x00, 0x00},                    // direction 0
        {0x01, 0x01},                                // half a header
        {0x04, 0x00, 0x00},                          // an unknown type
        {0x03, 0x04, 0x00, 0x01, 0x02, 0x03, 0x04},  // a ping without its lag
        net::Encode(net::Pong{1}),
        net::Encode(net::Key{'w', 17}),
        net::Encode(net::Join{}),
    };
    for (const auto& bytes : hostile) {
        RemotePads pads(ShippedSteeringKeys());
        ASSERT_TRUE(pads.Seat(5, 0, kNone, Token(1)));
        const RemotePads::Reply reply = pads.Take(5, bytes, kStart);
        EXPECT_TRUE(reply.drop) << "type " << int(bytes[0]);
        EXPECT_FALSE(reply.key);
    }
}

TEST(RemotePadsDrops, APeerBeyondItsRate) {
    RemotePads pads(ShippedSteeringKeys());
    ASSERT_TRUE(pads.Seat(5, 0, kNone, Token(1)));
    ASSERT_TRUE(pads.Seat(6, 0, kNone, Token(2)));
    const auto steer = net::Encode(net::Steer{2});
    // As many as a second allows, then a second later as many again.
    for (auto second : {0s, 1s})
        for (int i = 0; i < RemotePads::kMessagesPerSecond; ++i)
            EXPECT_FALSE(pads.Take(5, steer, kStart + second + i * 10ms).drop) << i;
    EXPECT_TRUE(pads.Take(5, steer, kStart + 1s + 900ms).drop);
    // Another peer's rate is its own.
    EXPECT_FALSE(pads.Take(6, steer, kStart + 1s + 900ms).drop);
}

}  // namespace
