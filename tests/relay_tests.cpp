// The relay, kxrelay, run by each test on 127.0.0.1 and spoken to through real WebSocket
// connections: it routes a room's messages as NETWORK.md says, and refuses and closes
// whatever it should.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/relay_url.h"
#include "tests/support/relay_talk.h"

namespace {

using namespace net;
using std::chrono::milliseconds;

// The parameter is a Message, so any single message type converts to it on the call.
std::vector<uint8_t> Bytes(const Message& message) { return Encode(message); }

TEST(Relay, RoutesPadsToTheHostAndTheHostsStreamToFollowersFromTheStart) {
    // Declared before the clients, so it is destroyed after them.
    RelayProcess relay;
    Room room = OpenRoom(relay);
    // The code must survive being written as text and parsed back.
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
        // The whole wrapped message is compared byte for byte, which shows that the relay did not
        // alter it on the way.
        EXPECT_EQ(Expect<FromPeer>(*room.host), (FromPeer{padPeer, Bytes(sent)}));
    }
    // Written as raw bytes to carry a value of 9. The host receives the same four bytes, so the
    // relay does not judge the value.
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
    // This follower joins after all four messages have gone out, so the relay has to keep the
    // stream and replay it from the beginning, in order.
    auto late = JoinAs(relay, room, Role::Follower);
    ASSERT_TRUE(late);
    for (const Message& message : stream) EXPECT_EQ(ReceiveMessage(*late), message);
    // Sent once both followers are up to date, so it shows that the late one also gets what comes
    // after its replay.
    ASSERT_TRUE(SendMessage(*room.host, Break{}));
    EXPECT_EQ(ReceiveMessage(*follower), Message{Break{}});
    EXPECT_EQ(ReceiveMessage(*late), Message{Break{}});
    // Checked after both followers have received the stream, so the relay has handled those
    // messages by now and silence here means something.
    EXPECT_FALSE(pad->Receive(kNothingComes));

    // The host's answer reaches only the peer it names; the relay answers the host's ping.
    SlotToken token{};
    token.fill(0x5a);
    // The host wraps an encoded message together with the number of the peer, and the pad receives
    // just the inner message.
    ASSERT_TRUE(SendMessage(*room.host, ToPeer{padPeer, Bytes(Seat{3, token})}));
    EXPECT_EQ(ReceiveMessage(*pad), Message{(Seat{3, token})});
    EXPECT_FALSE(follower->Receive(kNothingComes));
    // The relay answers this ping itself, unlike the pad's ping above, which was passed on to the
    // host.
    ASSERT_TRUE(SendMessage(*room.host, Ping{99}));
    EXPECT_EQ(Expect<Pong>(*room.host).nonce, 99u);

    // A peer that goes is reported; the host may drop one.
    pad.reset();
    EXPECT_EQ(Expect<PeerLeft>(*room.host).peer, padPeer);
    ASSERT_TRUE(SendMessage(*room.host, DropPeer{followerPeer}));
    ExpectRefusedAndClosed(*follower, RefusalReason::DroppedByHost);
    // The host is told of a peer leaving even when it dropped that peer itself.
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
    // The message is awaited in its own room first, so the silence checked next is not merely a
    // message still on its way.
    EXPECT_EQ(Expect<FromPeer>(*first.host).peer, padPeer);
    EXPECT_FALSE(second.host->Receive(kNothingComes));
    ASSERT_TRUE(SendMessage(*first.host, Key{'a', 30}));
    EXPECT_FALSE(follower->Receive(kNothingComes));
}

// One message that a connection in some part sends, and the refusal it gets.
struct RefusalCase {
    const char* name;
    // Fresh is a connection that has neither opened nor joined a room. The other three already
    // have a part in the room that the test opens.
    enum class Sender { Fresh, Host, Follower, Pad } sender;
    // A function, because the room's code and token are known only once the relay has opened the
    // room. It receives both and returns the bytes to send.
    std::function<std::vector<uint8_t>(const Opened&)> bytes;
    RefusalReason reason;
    // Without this, GoogleTest would print the parameter as a dump of its bytes.
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

// Each case becomes a test of its own, with its own relay, so a refusal in one cannot affect the
// next.
class RelayRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(RelayRefusal, RefusesAndClosesOnlyThatConnection) {
    const RefusalCase& c = GetParam();
    RelayProcess relay;
    Room room = OpenRoom(relay);
    std::unique_ptr<RelayClient> other;
    // The host sends unless the case asks for another connection. That one is owned by other, and
    // sender merely points to whichever is used.
    RelayClient* sender = room.host.get();
    if (c.sender == RefusalCase::Sender::Fresh) other = ConnectTo(relay.Endpoint());
    if (c.sender == RefusalCase::Sender::Follower) other = JoinAs(relay, room, Role::Follower);
    if (c.sender == RefusalCase::Sender::Pad) other = JoinAs(relay, room, Role::Pad);
    if (other) sender = other.get();
    ASSERT_TRUE(sender);

    // Sent as raw bytes, because several cases are not messages that Encode could produce.
    ASSERT_TRUE(sender->Send(c.bytes(room.opened)));
    ExpectRefusedAndClosed(*sender, c.reason);
    // With the host's own connection closed, there is nobody left to ping from.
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
    // The host is not counted: a pad and a follower fill a room of two, and the third peer is the
    // one refused.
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
    // The connection itself is accepted, and the refusal comes only when it asks for a room.
    ASSERT_TRUE(second && second->Send(Encode(Open{})));
    ExpectRefusedAndClosed(*second, RefusalReason::RelayFull);
}

TEST(Relay, RefusesAStreamBeyondItsLimit) {
    RelayProcess relay({"--max-stream-bytes", "600"});
    Room room = OpenRoom(relay);
    const std::vector<uint8_t> settings(kMaxSettingsBytes, 'x');
    ASSERT_TRUE(SendMessage(*room.host, Start{settings}));
    // The pong shows that the first Start was accepted. Without it, a relay that refused the first
    // one would pass as well.
    ASSERT_TRUE(SendMessage(*room.host, Ping{1}));
    EXPECT_EQ(Expect<Pong>(*room.host).nonce, 1u);
    ASSERT_TRUE(SendMessage(*room.host, Start{settings}));
    // It is the total kept for the room that passes 600 bytes: the same message went through on
    // its own a moment before.
    ExpectRefusedAndClosed(*room.host, RefusalReason::StreamFull);
}

TEST(Relay, LetsInBrowsersOfTheAllowedOriginsAndClientsWithoutOne) {
    RelayProcess relay(
        {"--allow-origin", "https://good.example", "--allow-origin", "http://127.0.0.1:8080"});
    for (const char* origin : {"https://good.example", "http://127.0.0.1:8080"}) {
        // Each round changes its own copy, so an origin does not carry over to the next.
        net::RelayEndpoint endpoint = relay.Endpoint();
        endpoint.origin = origin;
        EXPECT_TRUE(ConnectTo(endpoint)) << origin;
    }
    // A client that sends no origin is let in even though a list is set.
    EXPECT_TRUE(ConnectTo(relay.Endpoint()));
    // The second has an allowed origin as its beginning, so origins must match whole. Browsers
    // send the word null when a page has no origin to name.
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
    // The host goes away while both peers stay connected. The room has to outlive it for the
    // resume below.
    room.host.reset();

    auto host = ConnectTo(relay.Endpoint());
    ASSERT_TRUE(host && SendMessage(*host, Resume{room.opened.code, room.opened.token}));
    // The resumed host gets the same code and token back, so its peers need no new code.
    EXPECT_EQ(Expect<Opened>(*host), room.opened);
    // It is told of the peers it has.
    std::vector<uint8_t> roles;
    // The two notices may come in either order, so the roles are collected and sorted before they
    // are compared.
    for (int i = 0; i < 2; ++i)
        roles.push_back(static_cast<uint8_t>(Expect<PeerJoined>(*host).role));
    std::sort(roles.begin(), roles.end());
    EXPECT_EQ(roles, (std::vector<uint8_t>{1, 2}));
    ASSERT_TRUE(SendMessage(*host, NoKey{1}));
    // The follower sees the Start from before the break once, and then the new message: resuming
    // does not replay the stream to a peer that stayed.
    EXPECT_EQ(ReceiveMessage(*follower), Message{Start{}});
    EXPECT_EQ(ReceiveMessage(*follower), Message{NoKey{1}});
    ASSERT_TRUE(SendMessage(*pad, Space{}));
    // The pad keeps its number, and its messages now go to the new connection.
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
    // The peers are told why before they are closed, once the one second of grace has passed.
    ExpectRefusedAndClosed(*follower, RefusalReason::HostGone);
    auto late = ConnectTo(relay.Endpoint());
    ASSERT_TRUE(late && late->Send(JoinTo(room.opened.code)));
    // By now the code is no longer known, which is a different answer from the one given to peers
    // that were in the room.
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
    // Nothing is received before the close, so an idle connection gets no refusal message, unlike
    // the refused ones in the other tests. The pad shows that having joined does not exempt a
    // connection.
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
    // The time is passed to KeepAlive, so the test can step past the interval without waiting for
    // it.
    const auto now = std::chrono::steady_clock::now();
    room.host->KeepAlive(now);
    follower->KeepAlive(now);
    // This one wait covers both clients: a ping from the host would bring a pong here, and one
    // from the follower would arrive here as FromPeer.
    EXPECT_FALSE(room.host->Receive(kNothingComes)) << "pinged though it had just sent";

    room.host->KeepAlive(now + RelayClient::kKeepAliveInterval);
    // The nonce is 1 because this is the client's first ping, which also shows that the earlier
    // call sent none.
    EXPECT_EQ(Expect<Pong>(*room.host).nonce, 1u);
    follower->KeepAlive(now + RelayClient::kKeepAliveInterval);
    EXPECT_EQ(Expect<FromPeer>(*room.host), (FromPeer{peer, Bytes(Ping{1})}));
}

// A self-signed certificate for `name` (its one subjectAltName, such as "IP:127.0.0.1", and its
// CN) and its key, made for a test in `folder`; the relay's options that serve them.
struct Certificate {
    std::string cert, key;
    std::vector<std::string> Options() const { return {"--cert", cert, "--key", key}; }
};
Certificate MakeCertificate(const std::string& folder, const std::string& name = "IP:127.0.0.1") {
    Certificate made{folder + "/cert.pem", folder + "/key.pem"};
    const std::string cn = name.substr(name.find(':') + 1);
    const std::string make = "mkdir -p '" + folder + "' && openssl req -x509 -newkey rsa:2048 " +
                             "-nodes -days 1 -subj /CN=" + cn + " -addext subjectAltName=" + name +
                             " -keyout '" + made.key + "' -out '" + made.cert + "' 2>/dev/null";
    EXPECT_EQ(std::system(make.c_str()), 0);
    return made;
}

// wss:// with a certificate the test makes for 127.0.0.1 and trusts.
TEST(Relay, ServesTlsWithTheCertificateGiven) {
    const Certificate made = MakeCertificate(testing::TempDir() + "kx_relay_tls");
    const std::string& cert = made.cert;
    RelayProcess relay(made.Options());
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
    const Certificate made =
        MakeCertificate(testing::TempDir() + "kx_relay_tls_other", "DNS:relay.other.example");
    RelayProcess relay(made.Options());
    RelayEndpoint endpoint = relay.Endpoint();
    endpoint.tls = true;
    endpoint.caFile = made.cert;
    std::string why;
    EXPECT_FALSE(ConnectTo(endpoint, &why)) << "connected to 127.0.0.1 with a certificate of "
                                               "relay.other.example";
}

// A WebSocket client of the test's own on a socket of 127.0.0.1 (in TLS when it has a
// certificate to trust), to send frames as no library's client would.
class RawClient {
  public:
    RawClient(int port, const std::string& trustedCert) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address))
            return;
        if (!trustedCert.empty()) {
            context_.reset(SSL_CTX_new(TLS_client_method()));
            SSL_CTX_load_verify_locations(context_.get(), trustedCert.c_str(), nullptr);
            SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);
            tls_.reset(SSL_new(context_.get()));
            SSL_set_fd(tls_.get(), fd_);
            if (SSL_connect(tls_.get()) != 1) return;
        }
        const std::string request =
            "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
            "Sec-WebSocket-Protocol: kormivex\r\n\r\n";
        if (!Send(std::vector<uint8_t>(request.begin(), request.end()))) return;
        std::string response;
        while (response.find("\r\n\r\n") == std::string::npos) {
            const std::vector<uint8_t> more = Read();
            if (more.empty()) return;
            response.append(more.begin(), more.end());
        }
        upgraded_ = response.starts_with("HTTP/1.1 101 ");
        rest_.assign(response.begin() + static_cast<long>(response.find("\r\n\r\n") + 4),
                     response.end());
    }
    ~RawClient() {
        tls_.reset();
        if (fd_ >= 0) close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Upgraded() const { return upgraded_; }

    bool Send(const std::vector<uint8_t>& bytes) {
        if (tls_) return SSL_write(tls_.get(), bytes.data(), static_cast<int>(bytes.size())) > 0;
        return write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // What the relay sent within `wait` after what was read before: empty when the connection
    // was closed, or nothing came.
    std::vector<uint8_t> Read(milliseconds wait = kRelayWait) {
        if (!rest_.empty()) return std::exchange(rest_, {});
        if (!tls_ || SSL_pending(tls_.get()) == 0) {
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(wait.count())) != 1) return {};
        }
        std::vector<uint8_t> bytes(4096);
        const long got = tls_ ? SSL_read(tls_.get(), bytes.data(), static_cast<int>(bytes.size()))
                              : read(fd_, bytes.data(), bytes.size());
        bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
        return bytes;
    }

    // Whether the relay closed the connection (its close frame, if it sends one, aside) within
    // `wait`.
    bool ClosedByTheRelay(milliseconds wait) {
        for (std::vector<uint8_t> bytes = Read(wait); !bytes.empty(); bytes = Read(wait))
            if ((bytes[0] & 0x0f) != 0x8) return false;  // a frame but a close
        pollfd ready{fd_, POLLIN, 0};
        return poll(&ready, 1, 0) == 1;  // readable with nothing to read: closed, not silent
    }

  private:
    int fd_ = -1;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_{nullptr, SSL_CTX_free};
    std::unique_ptr<SSL, decltype(&SSL_free)> tls_{nullptr, SSL_free};
    bool upgraded_ = false;
    std::vector<uint8_t> rest_;  // read past the response's head
};

// A client's frame of `opcode` with `payload`, masked or not, its length in 16 bits if `long16`.
std::vector<uint8_t> ClientFrame(uint8_t opcode, const std::vector<uint8_t>& payload, bool masked,
                                 bool long16 = false) {
    std::vector<uint8_t> frame{static_cast<uint8_t>(0x80 | opcode)};
    const uint8_t maskBit = masked ? 0x80 : 0;
    if (long16)
        frame.insert(frame.end(), {static_cast<uint8_t>(maskBit | 126),
                                   static_cast<uint8_t>(payload.size() >> 8),
                                   static_cast<uint8_t>(payload.size())});
    else
        frame.push_back(static_cast<uint8_t>(maskBit | payload.size()));
    const uint8_t key[4] = {0x37, 0xfa, 0x21, 0x3d};
    if (masked) frame.insert(frame.end(), key, key + 4);
    for (size_t i = 0; i < payload.size(); ++i)
        frame.push_back(masked ? static_cast<uint8_t>(payload[i] ^ key[i % 4]) : payload[i]);
    return frame;
}

// A frame a client did not mask closes its connection, as RFC 6455 has a server do, whatever
// came before it and whatever it holds, over ws:// and wss://; one it masked is answered.
TEST(Relay, ClosesAConnectionAtAFrameItsClientDidNotMask) {
    constexpr uint8_t kBinary = 0x2, kPing = 0x9;
    const std::vector<uint8_t> open = Bytes(Open{});
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> frames;
        bool answered;  // an Opened comes for the Open
    };
    const Case cases[] = {
        {"a masked Open", {ClientFrame(kBinary, open, true)}, true},
        {"an unmasked Open", {ClientFrame(kBinary, open, false)}, false},
        {"an unmasked Open, its length in 16 bits",
         {ClientFrame(kBinary, open, false, true)},
         false},
        {"an unmasked ping after a masked Open",
         {ClientFrame(kBinary, open, true), ClientFrame(kPing, {}, false)},
         true},
    };
    const Certificate made = MakeCertificate(testing::TempDir() + "kx_relay_unmasked");
    for (const bool tls : {false, true}) {
        RelayProcess relay(tls ? made.Options() : std::vector<std::string>{});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (tls ? " over wss://" : " over ws://"));
            RawClient client(relay.Port(), tls ? made.cert : "");
            ASSERT_TRUE(client.Upgraded());
            ASSERT_TRUE(client.Send(c.frames.front()));
            if (c.answered) {
                const std::vector<uint8_t> answer = client.Read();
                ASSERT_GE(answer.size(), 3u);
                EXPECT_EQ(answer[0], 0x80 | kBinary);
                EXPECT_EQ(answer[2], static_cast<uint8_t>(MessageType::Opened));
            }
            for (size_t i = 1; i < c.frames.size(); ++i) ASSERT_TRUE(client.Send(c.frames[i]));
            const bool closes = c.frames.size() > 1 || !c.answered;
            EXPECT_EQ(client.ClosedByTheRelay(closes ? kRelayWait : kNothingComes), closes);
        }
    }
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
