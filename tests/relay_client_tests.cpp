// The connection to a relay (RelayClient) against a kxrelay of the test's own that is frozen
// (SIGSTOP) in the middle of a game: sending never waits on it, a queue that grows past its
// bound is a lost connection that says why, and a side that takes nothing for a while gets
// all that came, in order, once it takes again.

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/relay_process.h"

namespace {

using namespace std::chrono_literals;

// Far more than the system's buffers and the client's bound hold together: a connection that
// has not closed by then never will.
constexpr size_t kFloodBytes = size_t{256} << 20;

// A room's host, its room opened.
std::unique_ptr<net::RelayClient> OpenedHost(const RelayProcess& relay, net::RoomCode* code) {
    auto host = ConnectTo(relay.Endpoint());
    EXPECT_TRUE(host && SendMessage(*host, net::Open{}));
    if (!host) return host;
    const auto opened = ReceiveMessage(*host);
    EXPECT_TRUE(opened && std::holds_alternative<net::Opened>(*opened));
    if (code && opened) *code = std::get<net::Opened>(*opened).code;
    return host;
}

TEST(RelayClient, SendsNeverWaitOnAFrozenRelayAndTooMuchWaitingIsALostConnection) {
    RelayProcess relay;
    auto host = OpenedHost(relay, nullptr);
    ASSERT_TRUE(host);
    relay.Freeze();

    // Stream messages as long as a settings file makes them: the system takes them while its
    // buffers have room, then they wait in the client, until too many wait.
    const std::vector<uint8_t> message =
        net::Encode(net::Start{std::vector<uint8_t>(net::kMaxSettingsBytes, 'x')});
    size_t sent = 0;
    while (sent * message.size() < kFloodBytes && host->Send(message)) ++sent;
    // The queue's own keeping is a few bytes a message.
    EXPECT_GT(sent * message.size(), net::RelayClient::kMaxQueuedBytes / 10 * 9)
        << "lost before its bound";
    EXPECT_TRUE(host->Closed()) << sent << " messages sent and still open";
    EXPECT_EQ(host->ClosedWhy(),
              "the relay has stopped taking what is sent: 1048576 bytes waited to go");
    EXPECT_FALSE(host->Send(message));
    EXPECT_FALSE(host->Receive(0ms));
    host.reset();  // a lost connection does not linger
}

TEST(RelayClient, ASideThatTakesNothingForAWhileGetsAllThatCameInOrder) {
    RelayProcess relay;
    net::RoomCode code{};
    auto host = OpenedHost(relay, &code);
    ASSERT_TRUE(host);
    auto follower = ConnectTo(relay.Endpoint());
    ASSERT_TRUE(follower && SendMessage(*follower, net::Join{code, net::Role::Follower, 0, {}}));
    ASSERT_TRUE(ReceiveMessage(*follower));  // Joined

    // Three times what the follower's side holds before it stops reading, each message told
    // apart by its first bytes. The host sends them a part at a time: the relay answers its
    // Ping once it has handled all that came before.
    constexpr uint32_t kMessages = 12000;
    constexpr uint32_t kPart = 1000;
    const auto numbered = [](uint32_t n) {
        std::vector<uint8_t> settings(net::kMaxSettingsBytes, 'x');
        for (size_t i = 0; i < 4; ++i) settings[i] = static_cast<uint8_t>(n >> (8 * i));
        return net::Message(net::Start{settings});
    };
    static_assert(kMessages * net::kMaxSettingsBytes > 3 * net::RelayClient::kMaxQueuedBytes);
    for (uint32_t n = 0; n < kMessages; ++n) {
        ASSERT_TRUE(SendMessage(*host, numbered(n))) << n;
        if (n % kPart != kPart - 1) continue;
        ASSERT_TRUE(SendMessage(*host, net::Ping{n}));
        std::optional<net::Message> pong;
        do pong = ReceiveMessage(*host);
        while (pong && !std::holds_alternative<net::Pong>(*pong));
        ASSERT_TRUE(pong) << n;
    }
    std::this_thread::sleep_for(200ms);  // the follower's side fills meanwhile

    for (uint32_t n = 0; n < kMessages; ++n) {
        const auto message = ReceiveMessage(*follower);
        ASSERT_TRUE(message && *message == numbered(n)) << n;
    }
    EXPECT_FALSE(follower->Closed());
}

}  // namespace
