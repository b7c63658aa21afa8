// The relay's caps under one address's load, through a real kxrelay on 127.0.0.1: the bytes it
// holds (each room's stream and the relay's budget, in what they really cost), the
// connections, rooms and peers one address may have, the rate of its opens; each refusal, room
// opened and room ended is a line of its log naming no room's code, and a friend's room goes on
// meanwhile.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/relay_talk.h"

namespace {

using namespace net;
using std::chrono::milliseconds;

// A host written to raw, past the game's link: the WebSocket handshake (with `headers`, each
// line ending in \r\n), Open, then whole frames in bulk, so that a test sends a million
// messages in a second or so.
class RawHost {
  public:
    explicit RawHost(int port, const std::string& headers = "") {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const timeval wait{5, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return;
        const std::string request =
            "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
            "Sec-WebSocket-Protocol: kormivex\r\n" +
            headers + "\r\n";
        if (!SendAll(reinterpret_cast<const uint8_t*>(request.data()), request.size())) return;
        std::string answer;
        char c = 0;
        while (answer.find("\r\n\r\n") == std::string::npos && recv(fd_, &c, 1, 0) == 1)
            answer += c;
        if (answer.rfind("HTTP/1.1 101", 0) != 0) return;
        if (!Send(Encode(Open{}))) return;
        answer_ = Receive();
        if (answer_ && std::holds_alternative<Opened>(*answer_))
            opened_ = std::get<Opened>(*answer_);
    }
    ~RawHost() { close(fd_); }
    RawHost(const RawHost&) = delete;
    RawHost& operator=(const RawHost&) = delete;

    // The room it opened, if it did; the relay's answer to its Open.
    const std::optional<Opened>& Room() const { return opened_; }
    const std::optional<Message>& Answer() const { return answer_; }

    // Sends `message` `times` times, as masked frames (with a mask of zeros); false once the
    // relay has closed the connection.
    bool Send(const std::vector<uint8_t>& message, size_t times = 1) {
        std::vector<uint8_t> frame{0x82};
        if (message.size() < 126) {
            frame.push_back(static_cast<uint8_t>(0x80 | message.size()));
        } else {
            frame.insert(frame.end(), {0xfe, static_cast<uint8_t>(message.size() >> 8),
                                       static_cast<uint8_t>(message.size())});
        }
        frame.insert(frame.end(), 4, 0);
        frame.insert(frame.end(), message.begin(), message.end());
        constexpr size_t kBatchFrames = 4096;
        std::vector<uint8_t> batch;
        for (size_t i = 0; i < std::min(times, kBatchFrames); ++i)
            batch.insert(batch.end(), frame.begin(), frame.end());
        for (size_t sent = 0; sent < times; sent += kBatchFrames)
            if (!SendAll(batch.data(), std::min(times - sent, kBatchFrames) * frame.size()))
                return false;
        return true;
    }

    // The relay's next message to it, if one comes within 5 s.
    std::optional<Message> Receive() {
        uint8_t header[4];
        if (!ReceiveAll(header, 2)) return std::nullopt;
        size_t length = header[1] & 0x7f;
        if (length == 126) {
            if (!ReceiveAll(header + 2, 2)) return std::nullopt;
            length = static_cast<size_t>(header[2]) << 8 | header[3];
        }
        std::vector<uint8_t> bytes(length);
        if (!ReceiveAll(bytes.data(), length)) return std::nullopt;
        auto decoded = Decode(bytes);
        if (auto* message = std::get_if<Message>(&decoded)) return *message;
        return std::nullopt;
    }

    // True once the relay has read all it was sent before: it answered a ping sent after
    // (what it sent the host meanwhile, of its peers, is passed over).
    bool Synced(uint32_t nonce) {
        if (!Send(Encode(Ping{nonce}))) return false;
        for (auto message = Receive(); message; message = Receive())
            if (*message == Message{Pong{nonce}}) return true;
        return false;
    }

  private:
    bool SendAll(const uint8_t* bytes, size_t size) {
        for (size_t sent = 0; sent < size;) {
            const ssize_t n = send(fd_, bytes + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    bool ReceiveAll(uint8_t* bytes, size_t size) {
        for (size_t got = 0; got < size;) {
            const ssize_t n = recv(fd_, bytes + got, size - got, 0);
            if (n <= 0) return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }

    int fd_ = -1;
    std::optional<Message> answer_;
    std::optional<Opened> opened_;
};

// The relay's name for a room in its log, as an operator finds it from the code.
std::string LogIdOf(const RoomCode& code) {
    const std::string command = "printf %s " + std::string(CodeText(code)) + " | sha256sum";
    FILE* pipe = popen(command.c_str(), "r");
    char digest[5] = {};
    const bool read = pipe && std::fread(digest, 1, 4, pipe) == 4;
    if (pipe) pclose(pipe);
    EXPECT_TRUE(read);
    return digest;
}

// Waits for the relay's log to hold `line`; its log, either way.
std::string AwaitLog(const RelayProcess& relay, const std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + kRelayWait;
    std::string log;
    while ((log = relay.Log()).find(line) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(20));
    EXPECT_NE(log.find(line), std::string::npos) << "no line with \"" << line << "\" in\n" << log;
    return log;
}

// No line of the log gives away a room's code.
void ExpectNoCodeIn(const std::string& log, const std::vector<RoomCode>& codes) {
    for (const RoomCode& code : codes)
        EXPECT_EQ(log.find(CodeText(code)), std::string::npos) << "a room's code in\n" << log;
}

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    ADD_FAILURE() << "no VmRSS for " << pid;
    return 0;
}

// A friend's room that goes on whatever happens beside it: its host's next message reaches
// its follower.
struct FriendsRoom {
    Room room;
    std::unique_ptr<RelayClient> follower;
    explicit FriendsRoom(const RelayProcess& relay) : room(OpenRoom(relay)) {
        follower = JoinAs(relay, room, Role::Follower);
    }
    void ExpectServed(const Message& message) {
        ASSERT_TRUE(room.host && follower);
        ASSERT_TRUE(SendMessage(*room.host, message));
        EXPECT_EQ(ReceiveMessage(*follower), message);
    }
};

// The smallest stream message, 3 bytes, a million times over: the relay holds them in about
// what they weigh (a vector each cost some 56 bytes, 18 times as much), and past the room's
// cap it ends the room, and says why.
TEST(RelayCaps, HoldsARoomOfTheSmallestMessagesInAboutWhatTheyWeigh) {
    constexpr size_t kStreamCap = 4u << 20;
    RelayProcess relay({"--max-stream-bytes", std::to_string(kStreamCap)});
    FriendsRoom friends(relay);
    RawHost flood(relay.Port());
    ASSERT_TRUE(flood.Room());
    ASSERT_TRUE(flood.Synced(1));
    [[maybe_unused]] const long beforeKiB = ResidentKiB(relay.Pid());

    constexpr size_t kMessages = 1'300'000;  // 3.9 MB, within the cap
    const std::vector<uint8_t> smallest = Encode(Break{});
    ASSERT_EQ(smallest.size(), 3u);
    ASSERT_TRUE(flood.Send(smallest, kMessages));
    ASSERT_TRUE(flood.Synced(2)) << "refused within its cap";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // (A sanitizer's relay keeps shadow memory and freed blocks of its own: no measure there.)
    const long grownKiB = ResidentKiB(relay.Pid()) - beforeKiB;
    const long heldKiB = static_cast<long>(kMessages * smallest.size() / 1024);
    EXPECT_LT(grownKiB, 3 * heldKiB + 8 * 1024)
        << "the relay grew by " << grownKiB << " KiB for " << heldKiB << " KiB of messages";
#endif

    flood.Send(smallest, kStreamCap / smallest.size() - kMessages + 1000);
    const std::string log = AwaitLog(relay, "room " + LogIdOf(flood.Room()->code) +
                                                " of 127.0.0.1 ended: its stream reached its "
                                                "cap of 4194304 bytes");
    friends.ExpectServed(Key{'a', 30});
    ExpectNoCodeIn(log, {flood.Room()->code, friends.room.opened.code});
}

// Past --max-bytes the room that holds the most ends (the relay full, for its connections),
// however small the room whose message found the budget spent; and when that room is itself
// the largest, it ends. A friend's room goes on throughout.
TEST(RelayCaps, EndsTheRoomThatHoldsTheMostPastTheRelaysBudget) {
    RelayProcess relay({"--max-bytes", "1048576"});
    FriendsRoom friends(relay);
    friends.ExpectServed(Start{});
    const std::vector<uint8_t> large = Encode(Start{std::vector<uint8_t>(kMaxSettingsBytes, 'x')});
    RawHost big(relay.Port()), bigger(relay.Port());
    ASSERT_TRUE(big.Room() && bigger.Room());
    auto pad = ConnectTo(relay.Endpoint());
    ASSERT_TRUE(pad && pad->Send(JoinTo(big.Room()->code)));
    Expect<Joined>(*pad);

    ASSERT_TRUE(big.Send(large, 2000));  // 620 KB
    ASSERT_TRUE(big.Synced(1)) << relay.Log();
    ASSERT_TRUE(bigger.Send(large, 1500));  // 465 KB: the budget is spent before the end
    ASSERT_TRUE(bigger.Synced(1)) << "the smaller room ended";
    AwaitLog(relay, "room " + LogIdOf(big.Room()->code) +
                        " of 127.0.0.1 ended: the relay holds its budget of 1048576 bytes");
    ExpectRefusedAndClosed(*pad, RefusalReason::RelayFull);
    friends.ExpectServed(NoKey{5});

    bigger.Send(large, 2000);  // now the largest: it ends itself
    const std::string log = AwaitLog(
        relay, "room " + LogIdOf(bigger.Room()->code) + " of 127.0.0.1 ended: the relay holds");
    friends.ExpectServed(NoKey{6});
    ExpectNoCodeIn(log, {big.Room()->code, bigger.Room()->code, friends.room.opened.code});
}

TEST(RelayCaps, RefusesConnectionsFromOneAddressPastItsCap) {
    RelayProcess relay({"--max-connections-per-address", "3"});
    Room room = OpenRoom(relay);
    auto second = ConnectTo(relay.Endpoint());
    auto third = ConnectTo(relay.Endpoint());
    auto fourth = ConnectTo(relay.Endpoint());
    ASSERT_TRUE(second && third && fourth);
    ExpectRefusedAndClosed(*fourth, RefusalReason::RelayFull);
    AwaitLog(relay, "refused 127.0.0.1 (reason 9, relay full): 3 connections from this address");
    // One that goes frees its place.
    third.reset();
    Room another = OpenRoom(relay);
    EXPECT_TRUE(ParseRoomCode(CodeText(another.opened.code)));
}

// Behind a reverse proxy every connection comes from the proxy: with --proxy, each of the
// proxy's is counted, and logged, as the client its X-Forwarded-For header names last; from
// anywhere else, and without --proxy, the header is nobody's word.
TEST(RelayCaps, CountsAProxysConnectionsByTheClientItNames) {
    const auto forwardedFor = [](const std::string& clients) {
        return "X-Forwarded-For: " + clients + "\r\n";
    };
    RelayProcess behind({"--proxy", "127.0.0.1", "--max-connections-per-address", "2"});
    std::vector<std::unique_ptr<RawHost>> held;
    for (const char* client : {"192.0.2.1", "192.0.2.1", "2001:db8:1:2::5", "2001:db8:1:2::6"}) {
        held.push_back(std::make_unique<RawHost>(
            behind.Port(), forwardedFor(std::string("198.51.100.9, ") + client)));
        EXPECT_TRUE(held.back()->Room()) << client;
    }
    for (const char* client : {"192.0.2.1", "2001:db8:1:2::7"}) {
        RawHost refused(behind.Port(), forwardedFor(client));
        EXPECT_EQ(refused.Answer(), Message(Refused{RefusalReason::RelayFull})) << client;
    }
    std::string log = AwaitLog(behind,
                               "refused 2001:db8:1:2::7 (reason 9, relay full): 2 "
                               "connections from this address");
    EXPECT_NE(log.find("refused 192.0.2.1 (reason 9, relay full)"), std::string::npos) << log;
    EXPECT_NE(log.find(" opened by 2001:db8:1:2::5\n"), std::string::npos) << log;

    RelayProcess direct({"--max-connections-per-address", "2"});
    RawHost first(direct.Port(), forwardedFor("192.0.2.1")),
        second(direct.Port(), forwardedFor("192.0.2.2"));
    EXPECT_TRUE(first.Room() && second.Room());
    RawHost third(direct.Port(), forwardedFor("192.0.2.3"));
    EXPECT_EQ(third.Answer(), Message(Refused{RefusalReason::RelayFull}));
    log = AwaitLog(direct, "refused 127.0.0.1 (reason 9, relay full): 2 connections");
    EXPECT_EQ(log.find("192.0.2."), std::string::npos) << log;
}

// A room counts against the address that opened it until it ends, while it waits for its host
// too: after the grace it ends, its log says why, and it counts no more.
TEST(RelayCaps, CountsTheRoomsAnAddressOpenedUntilTheyEnd) {
    RelayProcess relay({"--max-rooms-per-address", "2", "--host-grace-seconds", "2"});
    Room waiting = OpenRoom(relay), ended = OpenRoom(relay);
    auto expectRefused = [&] {
        auto host = ConnectTo(relay.Endpoint());
        ASSERT_TRUE(host && SendMessage(*host, Open{}));
        ExpectRefusedAndClosed(*host, RefusalReason::RelayFull);
    };
    expectRefused();
    ASSERT_TRUE(SendMessage(*ended.host, End{0, std::nullopt}));
    ended.host.reset();
    waiting.host.reset();
    expectRefused();
    const std::string gone = AwaitLog(
        relay, "room " + LogIdOf(waiting.opened.code) + " lost its host: it waits 2 s for it");
    EXPECT_NE(gone.find("room " + LogIdOf(ended.opened.code) +
                        "'s game ended and its host left: it stays 2 s"),
              std::string::npos)
        << gone;

    AwaitLog(relay, "room " + LogIdOf(waiting.opened.code) +
                        " of 127.0.0.1 ended: its host did not come back within 2 s");
    const std::string log = AwaitLog(relay, "room " + LogIdOf(ended.opened.code) +
                                                " of 127.0.0.1 ended: its host ended its game");
    Room third = OpenRoom(relay), fourth = OpenRoom(relay);
    EXPECT_TRUE(ParseRoomCode(CodeText(third.opened.code)));
    EXPECT_TRUE(ParseRoomCode(CodeText(fourth.opened.code)));
    EXPECT_NE(log.find("refused 127.0.0.1 (reason 9, relay full): 2 rooms of this address are "
                       "open"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("room " + LogIdOf(waiting.opened.code) + " opened by 127.0.0.1"),
              std::string::npos)
        << log;
    ExpectNoCodeIn(relay.Log(),
                   {waiting.opened.code, ended.opened.code, third.opened.code, fourth.opened.code});
}

// Opening and dropping rooms as fast as it can, an address gets a burst of 10, then its rate.
TEST(RelayCaps, LimitsHowFastAnAddressOpensRooms) {
    RelayProcess relay({"--opens-per-second", "1", "--max-rooms-per-address", "100"});
    for (int i = 0; i < 10; ++i) {
        Room room = OpenRoom(relay);
        ASSERT_TRUE(ParseRoomCode(CodeText(room.opened.code))) << "open " << i;
    }
    auto refused = ConnectTo(relay.Endpoint());
    ASSERT_TRUE(refused && SendMessage(*refused, Open{}));
    ExpectRefusedAndClosed(*refused, RefusalReason::RelayFull);
    AwaitLog(relay,
             "refused 127.0.0.1 (reason 9, relay full): opens from this address faster "
             "than 1 a second");
    std::this_thread::sleep_for(milliseconds(1100));
    Room later = OpenRoom(relay);
    EXPECT_TRUE(ParseRoomCode(CodeText(later.opened.code)));
}

// One address cannot take a room's every place; in another room it has places of its own.
TEST(RelayCaps, RefusesPeersFromOneAddressPastItsShareOfARoom) {
    RelayProcess relay({"--max-peers-per-address", "2"});
    Room room = OpenRoom(relay), other = OpenRoom(relay);
    auto first = JoinAs(relay, room, Role::Pad);
    auto second = JoinAs(relay, room, Role::Follower);
    auto third = ConnectTo(relay.Endpoint());
    ASSERT_TRUE(first && second && third && third->Send(JoinTo(room.opened.code)));
    ExpectRefusedAndClosed(*third, RefusalReason::RoomFull);
    EXPECT_TRUE(JoinAs(relay, other, Role::Pad));
    const std::string log =
        AwaitLog(relay, "refused 127.0.0.1 (reason 2, room full): room " +
                            LogIdOf(room.opened.code) + " holds 2 peers from this address");
    ExpectNoCodeIn(log, {room.opened.code, other.opened.code});
}

}  // namespace
