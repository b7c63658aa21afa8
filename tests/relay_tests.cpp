// The relay, kxrelay, run by each test on 127.0.0.1 and spoken to through real WebSocket
// connections: it routes a room's messages as NETWORK.md says, and refuses and closes
// whatever it should.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "net/relay_url.h"
#include "tests/support/relay_process.h"

namespace {

using namespace net;
using std::chrono::milliseconds;

// Long enough for a message on loopback, for the checks that one does not come.
constexpr milliseconds kNothingComes{300};

template <typename M>
M Expect(RelayClient& client) {
    auto message = ReceiveMessage(client);
    if (!message) {
        ADD_FAILURE() << "no message came";
        return M{};
    }
    if (!std::holds_alternative<M>(*message)) {
        ADD_FAILURE() << "another message came: type " << static_cast<int>(TypeOf(*message));
        return M{};
    }
    return std::get<M>(*message);
}

// The message it got was a refusal for `reason`, and then the relay closed it.
void ExpectRefusedAndClosed(RelayClient& client, RefusalReason reason) {
    EXPECT_EQ(Expect<Refused>(client).reason, reason);
    EXPECT_FALSE(client.Receive(kRelayWait));
    EXPECT_TRUE(client.Closed());
}

struct Room {
    std::unique_ptr<RelayClient> host;
    Opened opened;
};

Room OpenRoom(const RelayProcess& relay) {
    Room room{ConnectTo(relay.Endpoint()), {}};
    EXPECT_TRUE(room.host);
    if (!room.host) return room;
    EXPECT_TRUE(SendMessage(*room.host, Open{}));
    room.opened = Expect<Opened>(*room.host);
    return room;
}

// A peer in the room: it was told its number, and so was the host.
std::unique_ptr<RelayClient> JoinAs(const RelayProcess& relay, Room& room, Role role,
                                    uint32_t* peer = nullptr, uint8_t player = 0) {
    auto client = ConnectTo(relay.Endpoint());
    EXPECT_TRUE(client);
    if (!client) return client;
    SlotToken token{};
    token.fill(player);
    EXPECT_TRUE(SendMessage(*client, Join{room.opened.code, role, player, token}));
    const Joined joined = Expect<Joined>(*client);
    EXPECT_EQ(Expect<PeerJoined>(*room.host), (PeerJoined{joined.peer, role, player, token}));
    if (peer) *peer = joined.peer;
    return client;
}

std::vector<uint8_t> Bytes(const Message& message) { return Encode(message); }

TEST(Relay, RoutesPadsToTheHostAndTheHostsStreamToFollowersFromTheStart) {
    RelayProcess relay;
    Room room = OpenRoom(relay);
    EXPECT_TRUE(ParseRoomCode(CodeText(room.opened.code)));

    uint32_t followerPeer = 0, padPeer = 0;
    auto follower = JoinAs(relay, room, Role::Follower, &followerPeer);
    auto pad = JoinAs(relay, room, Role::Pad, &padPeer, 3);
    ASSERT_TRUE(follower && pad);
    EXPECT_NE(followerPeer, padPeer);

    // A peer's messages reach the host as they are, with the peer's number; a bad value
    // passes too, since only the host reads them.
    for (const Message& sent : {Message{Steer{2}}, Message{Space{}}, Message{Ping{77}}}) {
        ASSERT_TRUE(SendMessage(*pad, sent));
        EXPECT_EQ(Expect<FromPeer>(*room.host), (FromPeer{padPeer, Bytes(sent)}));
    }
    const std::vector<uint8_t> steerNine{0x01, 0x01, 0x00, 0x09};
    ASSERT_TRUE(pad->Send(steerNine));
    EXPECT_EQ(Expect<FromPeer>(*room.host), (FromPeer{padPeer, steerNine}));
    ASSERT_TRUE(SendMessage(*follower, Steer{4}));
    EXPECT_EQ(Expect<FromPeer>(*room.host), (FromPeer{followerPeer, Bytes(Steer{4})}));

    // The host's stream goes to every follower, a late one from the start; never to a pad.
    const std::vector<Message> stream{Start{std::vector<uint8_t>{'v', 'g', 'a', 13, 10}}, NoKey{3},
                                      Key{'w', 17}, RoundEnd{1, 0x1234}};
    for (const Message& message : stream) ASSERT_TRUE(SendMessage(*room.host, message));
    for (const Message& message : stream) EXPECT_EQ(ReceiveMessage(*follower), message);
    auto late = JoinAs(relay, room, Role::Follower);
    ASSERT_TRUE(late);
    for (const Message& message : stream) EXPECT_EQ(ReceiveMessage(*late), message);
    ASSERT_TRUE(SendMessage(*room.host, Break{}));
    EXPECT_EQ(ReceiveMessage(*follower), Message{Break{}});
    EXPECT_EQ(ReceiveMessage(*late), Message{Break{}});
    EXPECT_FALSE(pad->Receive(kNothingComes));

    // The host's answer reaches only the peer it names; the relay answers the host's ping.
    SlotToken token{};
    token.fill(0x5a);
    ASSERT_TRUE(SendMessage(*room.host, ToPeer{padPeer, Bytes(Seat{3, token})}));
    EXPECT_EQ(ReceiveMessage(*pad), Message{(Seat{3, token})});
    EXPECT_FALSE(follower->Receive(kNothingComes));
    ASSERT_TRUE(SendMessage(*room.host, Ping{99}));
    EXPECT_EQ(Expect<Pong>(*room.host).nonce, 99u);

    // A peer that goes is reported; the host may drop one.
    pad.reset();
    EXPECT_EQ(Expect<PeerLeft>(*room.host).peer, padPeer);
    ASSERT_TRUE(SendMessage(*room.host, DropPeer{followerPeer}));
    ExpectRefusedAndClosed(*follower, RefusalReason::DroppedByHost);
    EXPECT_EQ(Expect<PeerLeft>(*room.host).peer, followerPeer);

    EXPECT_EQ(relay.Stop(), 0);
}

TEST(Relay, KeepsRoomsApart) {
    RelayProcess relay;
    Room first = OpenRoom(relay), second = OpenRoom(relay);
    EXPECT_NE(first.opened.code, second.opened.code);
    EXPECT_NE(first.opened.token, second.opened.token);
    uint32_t padPeer = 0;
    auto pad = JoinAs(relay, first, Role::Pad, &padPeer);
    auto follower = JoinAs(relay, second, Role::Follower);
    ASSERT_TRUE(pad && follower);
    ASSERT_TRUE(SendMessage(*pad, Space{}));
    EXPECT_EQ(Expect<FromPeer>(*first.host).peer, padPeer);
    EXPECT_FALSE(second.host->Receive(kNothingComes));
    ASSERT_TRUE(SendMessage(*first.host, Key{'a', 30}));
    EXPECT_FALSE(follower->Receive(kNothingComes));
}

// One message that a connection in some part sends, and the refusal it gets.
struct RefusalCase {
    const char* name;
    enum class Sender { Fresh, Host, Follower, Pad } sender;
    std::function<std::vector<uint8_t>(const Opened&)> bytes;
    RefusalReason reason;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class RelayRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(RelayRefusal, RefusesAndClosesOnlyThatConnection) {
    const RefusalCase& c = GetParam();
    RelayProcess relay;
    Room room = OpenRoom(relay);
    std::unique_ptr<RelayClient> other;
    RelayClient* sender = room.host.get();
    if (c.sender == RefusalCase::Sender::Fresh) other = ConnectTo(relay.Endpoint());
    if (c.sender == RefusalCase::Sender::Follower) other = JoinAs(relay, room, Role::Follower);
    if (c.sender == RefusalCase::Sender::Pad) other = JoinAs(relay, room, Role::Pad);
    if (other) sender = other.get();
    ASSERT_TRUE(sender);

    ASSERT_TRUE(sender->Send(c.bytes(room.opened)));
    ExpectRefusedAndClosed(*sender, c.reason);
    if (c.sender == RefusalCase::Sender::Host) return;
    // The room goes on.
    if (c.sender != RefusalCase::Sender::Fresh) Expect<PeerLeft>(*room.host);
    ASSERT_TRUE(SendMessage(*room.host, Ping{5}));
    EXPECT_EQ(Expect<Pong>(*room.host).nonce, 5u);
}

std::vector<uint8_t> JoinTo(const RoomCode& code) { return Encode(Join{code, Role::Pad, 0, {}}); }

INSTANTIATE_TEST_SUITE_P(
    Hostile, RelayRefusal,
    testing::Values(
        RefusalCase{"JoinToAWrongRoom", RefusalCase::Sender::Fresh,
                    [](const Opened&) { return JoinTo(*ParseRoomCode("aaaaaaaaaaaaaaaa")); },
                    RefusalReason::NoSuchRoom},
        RefusalCase{"ResumeWithAWrongToken", RefusalCase::Sender::Fresh,
                    [](const Opened& opened) {
                        HostToken wrong = opened.token;
                        wrong[31] ^= 1;
                        return Encode(Resume{opened.code, wrong});
                    },
                    RefusalReason::WrongToken},
        RefusalCase{"SteerBeforeJoining", RefusalCase::Sender::Fresh,
                    [](const Opened&) { return Encode(Steer{1}); }, RefusalReason::NotAllowed},
        RefusalCase{"UnknownTypeBeforeJoining", RefusalCase::Sender::Fresh,
                    [](const Opened&) {
                        return std::vector<uint8_t>{0x04, 0, 0};
                    },
                    RefusalReason::BadMessage},
        // A steer with 64 KiB after it: refused for its size, before its header is read.
        RefusalCase{"OversizeFromAPad", RefusalCase::Sender::Pad,
                    [](const Opened&) {
                        std::vector<uint8_t> bytes = Encode(Steer{2});
                        bytes.resize(64 * 1024, 0);
                        return bytes;
                    },
                    RefusalReason::TooLarge},
        RefusalCase{"HeaderBeyondTheCapFromAPad", RefusalCase::Sender::Pad,
                    [](const Opened&) {
                        return std::vector<uint8_t>{0x27, 0xff, 0xff};
                    },
                    RefusalReason::TooLarge},
        RefusalCase{"UnknownTypeFromAPad", RefusalCase::Sender::Pad,
                    [](const Opened&) {
                        return std::vector<uint8_t>{0x30, 0, 0};
                    },
                    RefusalReason::BadMessage},
        RefusalCase{"HalfAHeaderFromAPad", RefusalCase::Sender::Pad,
                    [](const Opened&) {
                        return std::vector<uint8_t>{0x01, 0x01};
                    },
                    RefusalReason::BadMessage},
        RefusalCase{"StreamFromAPad", RefusalCase::Sender::Pad,
                    [](const Opened&) {
                        return Encode(Key{'w', 17});
                    },
                    RefusalReason::NotAllowed},
        RefusalCase{"ToPeerFromAPad", RefusalCase::Sender::Pad,
                    [](const Opened&) {
                        return Encode(ToPeer{1, Encode(Pong{1})});
                    },
                    RefusalReason::NotAllowed},
        RefusalCase{"StreamFromAFollower", RefusalCase::Sender::Follower,
                    [](const Opened&) { return Encode(Start{}); }, RefusalReason::NotAllowed},
        RefusalCase{"SecondJoinFromAFollower", RefusalCase::Sender::Follower,
                    [](const Opened& opened) { return JoinTo(opened.code); },
                    RefusalReason::NotAllowed},
        RefusalCase{"SteerFromTheHost", RefusalCase::Sender::Host,
                    [](const Opened&) { return Encode(Steer{1}); }, RefusalReason::NotAllowed},
        RefusalCase{"OpenFromTheHost", RefusalCase::Sender::Host,
                    [](const Opened&) { return Encode(Open{}); }, RefusalReason::NotAllowed}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(Relay, RefusesAPeerBeyondTheRoomsSize) {
    RelayProcess relay({"--max-peers", "2"});
    Room room = OpenRoom(relay);
    auto first = JoinAs(relay, room, Role::Pad);
    auto second = JoinAs(relay, room, Role::Follower);
    auto third = ConnectTo(relay.Endpoint());
    ASSERT_TRUE(first && second && third);
    ASSERT_TRUE(third->Send(JoinTo(room.opened.code)));
    ExpectRefusedAndClosed(*third, RefusalReason::RoomFull);
}

TEST(Relay, RefusesRoomsBeyondItsLimit) {
    RelayProcess relay({"--max-rooms", "1"});
    Room room = OpenRoom(relay);
    auto second = ConnectTo(relay.Endpoint());
    ASSERT_TRUE(second && second->Send(Encode(Open{})));
    ExpectRefusedAndClosed(*second, RefusalReason::RelayFull);
}

TEST(Relay, RefusesAStreamBeyondItsLimit) {
    RelayProcess relay({"--max-stream-bytes", "600"});
    Room room = OpenRoom(relay);
    const std::vector<uint8_t> settings(kMaxSettingsBytes, 'x');
    ASSERT_TRUE(SendMessage(*room.host, Start{settings}));
    ASSERT_TRUE(SendMessage(*room.host, Ping{1}));
    EXPECT_EQ(Expect<Pong>(*room.host).nonce, 1u);
    ASSERT_TRUE(SendMessage(*room.host, Start{settings}));
    ExpectRefusedAndClosed(*room.host, RefusalReason::StreamFull);
}

TEST(Relay, LetsInBrowsersOfTheAllowedOriginsAndClientsWithoutOne) {
    RelayProcess relay(
        {"--allow-origin", "https://good.example", "--allow-origin", "http://127.0.0.1:8080"});
    for (const char* origin : {"https://good.example", "http://127.0.0.1:8080"}) {
        net::RelayEndpoint endpoint = relay.Endpoint();
        endpoint.origin = origin;
        EXPECT_TRUE(ConnectTo(endpoint)) << origin;
    }
    EXPECT_TRUE(ConnectTo(relay.Endpoint()));
    for (const char* origin : {"https://evil.example", "https://good.example.evil", "null"}) {
        net::RelayEndpoint endpoint = relay.Endpoint();
        endpoint.origin = origin;
        EXPECT_FALSE(ConnectTo(endpoint)) << origin;
    }
}

TEST(Relay, LetsTheHostResumeItsRoomWithItsToken) {
    RelayProcess relay;
    Room room = OpenRoom(relay);
    uint32_t padPeer = 0;
    auto follower = JoinAs(relay, room, Role::Follower);
    auto pad = JoinAs(relay, room, Role::Pad, &padPeer, 4);
    ASSERT_TRUE(follower && pad);
    ASSERT_TRUE(SendMessage(*room.host, Start{}));
    room.host.reset();

    auto host = ConnectTo(relay.Endpoint());
    ASSERT_TRUE(host && SendMessage(*host, Resume{room.opened.code, room.opened.token}));
    EXPECT_EQ(Expect<Opened>(*host), room.opened);
    // It is told of the peers it has.
    std::vector<uint8_t> roles;
    for (int i = 0; i < 2; ++i)
        roles.push_back(static_cast<uint8_t>(Expect<PeerJoined>(*host).role));
    std::sort(roles.begin(), roles.end());
    EXPECT_EQ(roles, (std::vector<uint8_t>{1, 2}));
    ASSERT_TRUE(SendMessage(*host, NoKey{1}));
    EXPECT_EQ(ReceiveMessage(*follower), Message{Start{}});
    EXPECT_EQ(ReceiveMessage(*follower), Message{NoKey{1}});
    ASSERT_TRUE(SendMessage(*pad, Space{}));
    EXPECT_EQ(Expect<FromPeer>(*host).peer, padPeer);
}

TEST(Relay, ClosesARoomWhoseHostStaysAway) {
    RelayProcess relay({"--host-grace-seconds", "1"});
    Room room = OpenRoom(relay);
    auto follower = JoinAs(relay, room, Role::Follower);
    ASSERT_TRUE(follower);
    room.host.reset();
    ExpectRefusedAndClosed(*follower, RefusalReason::HostGone);
    auto late = ConnectTo(relay.Endpoint());
    ASSERT_TRUE(late && late->Send(JoinTo(room.opened.code)));
    ExpectRefusedAndClosed(*late, RefusalReason::NoSuchRoom);
}

// Each connection is an open file: a relay started with a low soft limit raises it, so it holds
// more connections than the limit it was given.
TEST(Relay, HoldsMoreConnectionsThanTheOpenFilesLimitItStartsWith) {
    constexpr rlim_t kStartLimit = 64;
    constexpr int kHosts = 100;
    rlimit ours{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &ours), 0);
    ASSERT_GE(ours.rlim_max, static_cast<rlim_t>(4 * kHosts)) << "the hard limit is too low";
    rlimit low = ours;
    low.rlim_cur = kStartLimit;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::unique_ptr<RelayProcess> relay;
    try {
        relay = std::make_unique<RelayProcess>();  // inherits the low limit
    } catch (...) {
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &ours), 0);
    ASSERT_TRUE(relay);
    std::vector<Room> rooms;
    for (int i = 0; i < kHosts; ++i) {
        rooms.push_back(OpenRoom(*relay));
        ASSERT_TRUE(ParseRoomCode(CodeText(rooms.back().opened.code))) << "room " << i;
    }
}

TEST(Relay, ClosesIdleConnections) {
    RelayProcess relay({"--idle-seconds", "1"});
    Room room = OpenRoom(relay);
    auto silent = ConnectTo(relay.Endpoint());
    auto pad = JoinAs(relay, room, Role::Pad);
    ASSERT_TRUE(silent && pad);
    EXPECT_FALSE(silent->Receive(kRelayWait));
    EXPECT_TRUE(silent->Closed());
    EXPECT_FALSE(pad->Receive(kRelayWait));
    EXPECT_TRUE(pad->Closed());
}

// A connection silent for the keep-alive's interval pings: the relay answers a host's, and a
// follower's goes to the host as the follower's; one that sent lately sends nothing.
TEST(Relay, AnswersTheKeepAliveOfAConnectionSilentForItsInterval) {
    RelayProcess relay;
    Room room = OpenRoom(relay);
    ASSERT_TRUE(room.host);
    uint32_t peer = 0;
    auto follower = JoinAs(relay, room, Role::Follower, &peer);
    ASSERT_TRUE(follower);
    const auto now = std::chrono::steady_clock::now();
    room.host->KeepAlive(now);
    follower->KeepAlive(now);
    EXPECT_FALSE(room.host->Receive(kNothingComes)) << "pinged though it had just sent";

    room.host->KeepAlive(now + RelayClient::kKeepAliveInterval);
    EXPECT_EQ(Expect<Pong>(*room.host).nonce, 1u);
    follower->KeepAlive(now + RelayClient::kKeepAliveInterval);
    EXPECT_EQ(Expect<FromPeer>(*room.host), (FromPeer{peer, Bytes(Ping{1})}));
}

// wss:// with a certificate the test makes for 127.0.0.1 and trusts.
TEST(Relay, ServesTlsWithTheCertificateGiven) {
    const std::string folder = testing::TempDir() + "kx_relay_tls";
    const std::string cert = folder + "/cert.pem", key = folder + "/key.pem";
    const std::string make = "mkdir -p '" + folder + "' && openssl req -x509 -newkey rsa:2048 " +
                             "-nodes -days 1 -subj /CN=127.0.0.1 -addext " +
                             "subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert +
                             "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    RelayProcess relay({"--cert", cert, "--key", key});
    RelayEndpoint endpoint = relay.Endpoint();
    endpoint.tls = true;
    EXPECT_FALSE(ConnectTo(endpoint)) << "a certificate nobody trusts";
    endpoint.caFile = cert;
    std::string why;
    auto host = ConnectTo(endpoint, &why);
    ASSERT_TRUE(host) << why;
    ASSERT_TRUE(SendMessage(*host, Open{}));
    EXPECT_TRUE(ParseRoomCode(CodeText(Expect<Opened>(*host).code)));
    EXPECT_FALSE(ConnectTo(relay.Endpoint())) << "plain ws:// to a wss:// relay";
}

// Whether this machine has IPv6's loopback address: a socket can be bound to it.
bool HasIpv6Loopback() {
    const int fd = socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

// kxrelay --listen [::1]:0, reached through the URLs a host and a follower are given.
TEST(Relay, ListensOnIpv6LoopbackAndIsReachedByItsBracketedUrl) {
    if (!HasIpv6Loopback()) GTEST_SKIP() << "this machine has no ::1 to listen on";
    RelayProcess relay({}, "::1");
    const std::string url = "ws://[::1]:" + std::to_string(relay.Port());
    const std::optional<RelayAddress> address = ParseRelayUrl(url);
    ASSERT_TRUE(address) << url;
    EXPECT_EQ(RelayUrl(*address), url);
    std::string why;
    auto host = ConnectTo(EndpointOf(*address), &why);
    ASSERT_TRUE(host) << why;
    ASSERT_TRUE(SendMessage(*host, Open{}));
    const Opened opened = Expect<Opened>(*host);
    const std::optional<RoomAddress> room =
        ParseRoomUrl(url + "/" + std::string(CodeText(opened.code)));
    ASSERT_TRUE(room);
    auto follower = ConnectTo(EndpointOf(room->relay), &why);
    ASSERT_TRUE(follower) << why;
    ASSERT_TRUE(SendMessage(*follower, Join{room->code, Role::Follower, 0, {}}));
    const Joined joined = Expect<Joined>(*follower);
    EXPECT_EQ(Expect<PeerJoined>(*host), (PeerJoined{joined.peer, Role::Follower, 0, {}}));
}

}  // namespace
