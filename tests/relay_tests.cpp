// The relay, kxrelay, run by each test on 127.0.0.1 and spoken to through real WebSocket
// connections: it routes a room's messages as NETWORK.md says, and refuses and closes
// whatever it should.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/relay_talk.h"

namespace {

using namespace net;
using std::chrono::milliseconds;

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

constexpr size_t kHostTokenLastByte = std::tuple_size_v<HostToken> - 1;

// A Resume of the room opened, with one byte of its host token changed.
std::vector<uint8_t> ResumeWithByteChanged(const Opened& opened, size_t byte) {
    HostToken wrong = opened.token;
    wrong[byte] ^= 0x40;
    return Encode(Resume{opened.code, wrong});
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, RelayRefusal,
    testing::Values(
        RefusalCase{"JoinToAWrongRoom", RefusalCase::Sender::Fresh,
                    [](const Opened&) { return JoinTo(*ParseRoomCode("aaaaaaaaaaaaaaaa")); },
                    RefusalReason::NoSuchRoom},
        // The token is compared whole: one byte off anywhere is a wrong token.
        RefusalCase{"ResumeWithTheTokensFirstByteWrong", RefusalCase::Sender::Fresh,
                    [](const Opened& opened) { return ResumeWithByteChanged(opened, 0); },
                    RefusalReason::WrongToken},
        RefusalCase{"ResumeWithAMiddleByteOfTheTokenWrong", RefusalCase::Sender::Fresh,
                    [](const Opened& opened) { return ResumeWithByteChanged(opened, 17); },
                    RefusalReason::WrongToken},
        RefusalCase{
            "ResumeWithTheTokensLastByteWrong", RefusalCase::Sender::Fresh,
            [](const Opened& opened) { return ResumeWithByteChanged(opened, kHostTokenLastByte); },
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

// With no --allow-origin, no web page may connect: every connection that carries an Origin
// header is refused, whatever the origin; a client without one still gets in.
TEST(Relay, LetsInNoBrowserWhenNoOriginIsAllowed) {
    RelayProcess relay;
    for (const char* origin :
         {"http://127.0.0.1:8080", "http://localhost:8080", "https://kormivex.example", "null"}) {
        net::RelayEndpoint endpoint = relay.Endpoint();
        endpoint.origin = origin;
        EXPECT_FALSE(ConnectTo(endpoint)) << origin;
    }
    EXPECT_TRUE(ConnectTo(relay.Endpoint()));
}

// A connection's queue bound counts only the bytes waiting for it: a host that takes its peers'
// messages as they come is never refused, however much passes through its queue in all.
TEST(Relay, NeverRefusesAHostThatTakesItsMessagesAsTheyCome) {
    constexpr uint32_t kBatch = 1024;
    constexpr uint32_t kBatches = 72;  // 73,728 pings of 16 bytes at the host: 1.1 MiB in all
    RelayProcess relay;
    Room room = OpenRoom(relay);
    uint32_t peer = 0;
    auto pad = JoinAs(relay, room, Role::Pad, &peer);
    ASSERT_TRUE(room.host && pad);
    size_t passed = 0;
    for (uint32_t batch = 0; batch < kBatches; ++batch) {
        for (uint32_t i = 0; i < kBatch; ++i)
            ASSERT_TRUE(SendMessage(*pad, Ping{batch * kBatch + i}));
        for (uint32_t i = 0; i < kBatch; ++i) {
            const FromPeer heard{peer, Bytes(Ping{batch * kBatch + i})};
            ASSERT_EQ(Expect<FromPeer>(*room.host), heard) << "after " << passed << " bytes";
            passed += Bytes(heard).size();
        }
    }
    EXPECT_GT(passed, size_t{1} << 20);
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

// A host that leaves after its stream's End has ended its game: a late joiner still follows
// all of it within the grace, and then the room ends, its log saying its host ended it.
TEST(Relay, KeepsAnEndedGameForLateJoinersWithinTheGrace) {
    RelayProcess relay({"--host-grace-seconds", "1"});
    Room room = OpenRoom(relay);
    const std::vector<Message> stream{Start{}, NoKey{7}, End{3, std::nullopt}};
    for (const Message& message : stream) ASSERT_TRUE(SendMessage(*room.host, message));
    room.host.reset();
    auto late = ConnectTo(relay.Endpoint());
    ASSERT_TRUE(late && SendMessage(*late, Join{room.opened.code, Role::Follower, 0, {}}));
    Expect<Joined>(*late);
    for (const Message& message : stream) EXPECT_EQ(ReceiveMessage(*late), message);
    ExpectRefusedAndClosed(*late, RefusalReason::HostGone);
    EXPECT_NE(relay.Log().find(" ended: its host ended its game\n"), std::string::npos)
        << relay.Log();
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

// An address this machine lacks is a mistake of the command line's: status 2, no listening.
TEST(Relay, RefusesToListenOnAnAddressThisMachineLacks) {
    const auto ended = RelayProcess::RunToEnd({"--listen", "203.0.113.9:0"}, kRelayWait);
    EXPECT_EQ(ended.status, 2) << ended.log;
    EXPECT_EQ(ended.log,
              "kxrelay: cannot listen on 203.0.113.9:0: this machine has no address "
              "203.0.113.9\n");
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
        // It inherits the low limit; all its connections come from one address.
        relay = std::make_unique<RelayProcess>(std::vector<std::string>{
            "--max-connections-per-address", "1000", "--max-rooms-per-address", "1000",
            "--opens-per-second", "1000"});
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

// A self-signed certificate and its key in a folder of the test's, for `name` (the subject's
// CN and its one subjectAltName, such as "IP:127.0.0.1"); the certificate's path.
std::string MakeCertificate(const std::string& folderName, const std::string& name) {
    const std::string folder = testing::TempDir() + folderName;
    const std::string cert = folder + "/cert.pem", key = folder + "/key.pem";
    const std::string cn = name.substr(name.find(':') + 1);
    const std::string make = "mkdir -p '" + folder + "' && openssl req -x509 -newkey rsa:2048 " +
                             "-nodes -days 1 -subj /CN=" + cn + " -addext subjectAltName=" + name +
                             " -keyout '" + key + "' -out '" + cert + "' 2>/dev/null";
    EXPECT_EQ(std::system(make.c_str()), 0);
    return cert;
}

std::string KeyBeside(const std::string& cert) {
    return cert.substr(0, cert.rfind('/')) + "/key.pem";
}

// wss:// with a certificate the test makes for 127.0.0.1 and trusts.
TEST(Relay, ServesTlsWithTheCertificateGiven) {
    const std::string cert = MakeCertificate("kx_relay_tls", "IP:127.0.0.1");
    RelayProcess relay({"--cert", cert, "--key", KeyBeside(cert)});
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

// A certificate the client trusts but issued for another name is no certificate of the relay's:
// wss:// checks the host name, not only the signature.
TEST(Relay, RefusesATrustedCertificateIssuedForAnotherName) {
    const std::string cert = MakeCertificate("kx_relay_tls_other", "DNS:relay.other.example");
    RelayProcess relay({"--cert", cert, "--key", KeyBeside(cert)});
    RelayEndpoint endpoint = relay.Endpoint();
    endpoint.tls = true;
    endpoint.caFile = cert;
    std::string why;
    EXPECT_FALSE(ConnectTo(endpoint, &why)) << "connected to 127.0.0.1 with a certificate of "
                                               "relay.other.example";
}

}  // namespace
