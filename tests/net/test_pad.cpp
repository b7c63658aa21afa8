// A remote player for the network tests' scripts, on net::RelayClient: an honest pad that
// pings as the pad page does, or a hostile peer that breaks one rule.
//
//   kx_test_pad RELAY-URL CODE pad [PLAYER [SLOT-TOKEN-HEX]]
//     joins as a pad and prints "seat PLAYER TOKEN-HEX" once seated ("no seat" after 3 s
//     without one); then takes lines on standard input: "steer D" (1 up .. 4 left), "space",
//     "leave" (closes and ends); pings every 2 s with its last round trip. A refusal prints
//     "refused REASON", a lost connection "closed"; both end with status 3.
//   kx_test_pad RELAY-URL CODE flood|oversize|unknown|bad-value|text|wrong-token
//     breaks that rule (pings beyond the rate, a message beyond the size cap, an unknown type,
//     a steer of direction 7, a Join sent as text, a Resume of the room with a wrong host token),
//     and prints what came of it: "refused REASON", or "nothing" when no refusal came.

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <variant>

#include "net/message_codec.h"
#include "net/ping_clock.h"
#include "net/relay_client.h"
#include "net/relay_url.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kLostStatus = 3;

std::string Hex(const net::SlotToken& token) {
    std::string text;
    char pair[3];
    for (uint8_t byte : token) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

std::optional<net::SlotToken> TokenOf(const std::string& hex) {
    net::SlotToken token{};
    if (hex.size() != token.size() * 2) return std::nullopt;
    for (size_t i = 0; i < token.size(); ++i)
        token[i] = static_cast<uint8_t>(std::stoi(hex.substr(i * 2, 2), nullptr, 16));
    return token;
}

void Say(const std::string& line) { std::cout << line << std::endl; }

// Waits up to `timeout` for a refusal; what came of it, as the script reads it.
std::string Outcome(net::RelayClient& client, std::chrono::milliseconds timeout) {
    // What came before the connection closed is still read.
    const auto until = Clock::now() + timeout;
    while (Clock::now() < until) {
        const auto bytes = client.Receive(200ms);
        if (!bytes && client.Closed()) return "closed";
        const auto message = net::DecodeReceived(bytes);
        if (const auto* refused = message ? std::get_if<net::Refused>(&*message) : nullptr)
            return "refused " + std::to_string(static_cast<int>(refused->reason));
    }
    return "nothing";
}

// A text message, which RelayClient never sends: a WebSocket handshake and one masked text
// frame by hand, then the relay's first binary frame read back. The text is the bytes of a
// good Join (all ASCII), so that only its being text is at fault.
std::string SendText(const RelayAddress& relay, const net::RoomCode& code) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(relay.host.c_str(), std::to_string(relay.port).c_str(), &hints, &found) != 0)
        return "no address";
    const int fd = socket(found->ai_family, SOCK_STREAM, 0);
    const bool connected = fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) == 0;
    freeaddrinfo(found);
    if (!connected) return "no connection";
    const std::string handshake = "GET / HTTP/1.1\r\nHost: " + relay.host +
                                  "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                  "Sec-WebSocket-Protocol: kormivex\r\n"
                                  "Sec-WebSocket-Version: 13\r\n\r\n";
    const std::vector<uint8_t> join = net::Encode(net::Join{code, net::Role::Pad, 0, {}});
    const std::string text(join.begin(), join.end());
    std::string frame = {'\x81', static_cast<char>(0x80 | text.size()), 0, 0, 0, 0};
    frame += text;  // a mask of zeros leaves the text as it is
    std::string got;
    bool framed = false;
    for (const std::string& out : {handshake, frame}) {
        if (write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) break;
        // The answer to each: the handshake's up to its blank line, then the frames.
        const auto until = Clock::now() + 10s;
        while (Clock::now() < until) {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, 200) <= 0) continue;
            char buffer[1024];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
            if (!framed && got.find("\r\n\r\n") != std::string::npos) {
                got.erase(0, got.find("\r\n\r\n") + 4);
                framed = true;
                break;
            }
            // A binary frame of a short, unmasked message.
            if (framed && got.size() >= 2 && got[0] == '\x82' &&
                got.size() >= 2 + static_cast<size_t>(got[1]))
                break;
        }
    }
    close(fd);
    if (got.size() < 2 || got[0] != '\x82') return "nothing";
    const auto message =
        net::DecodeReceived(std::vector<uint8_t>(got.begin() + 2, got.begin() + 2 + got[1]));
    if (const auto* refused = message ? std::get_if<net::Refused>(&*message) : nullptr)
        return "refused " + std::to_string(static_cast<int>(refused->reason));
    return "nothing";
}

// An honest pad: seated, steering as its standard input says, pinging every 2 s.
int Pad(net::RelayClient& client, const net::RoomCode& code, uint8_t player,
        const net::SlotToken& token) {
    if (!client.Send(net::Encode(net::Join{code, net::Role::Pad, player, token}))) {
        Say("closed");
        return kLostStatus;
    }
    // Lines go from a thread of their own to the connection's through a pipe it polls.
    int lines[2];
    if (pipe(lines) != 0) return kLostStatus;
    std::thread input([&lines] {
        std::string text;
        while (std::getline(std::cin, text)) {
            text += '\n';
            if (write(lines[1], text.data(), text.size()) < 0) break;
        }
        close(lines[1]);
    });
    input.detach();

    const auto started = Clock::now();
    bool seated = false;
    net::PingClock pings;
    std::string pending;
    for (;;) {
        const auto now = Clock::now();
        if (const auto ping = pings.Due(now)) client.Send(net::Encode(*ping));
        if (!seated && now - started > 3s) {
            seated = true;  // told once
            Say("no seat");
        }
        pollfd ready{lines[0], POLLIN, 0};
        if (poll(&ready, 1, 0) > 0) {
            char buffer[256];
            const ssize_t n = read(lines[0], buffer, sizeof buffer);
            if (n <= 0) return 0;  // its input ended: it leaves
            pending.append(buffer, static_cast<size_t>(n));
        }
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (command == "leave") return 0;
            if (command == "space") client.Send(net::Encode(net::Space{}));
            if (command.starts_with("steer "))
                client.Send(
                    net::Encode(net::Steer{static_cast<uint8_t>(std::stoi(command.substr(6)))}));
        }
        const auto bytes = client.Receive(20ms);
        if (!bytes && client.Closed()) {
            Say("closed");
            return kLostStatus;
        }
        const auto message = net::DecodeReceived(bytes);
        if (!message) continue;
        if (const auto* seat = std::get_if<net::Seat>(&*message)) {
            seated = true;
            Say("seat " + std::to_string(seat->player) + " " + Hex(seat->token));
        } else if (const auto* pong = std::get_if<net::Pong>(&*message)) {
            pings.Answered(*pong, Clock::now());
        } else if (const auto* refused = std::get_if<net::Refused>(&*message)) {
            Say("refused " + std::to_string(static_cast<int>(refused->reason)));
            return kLostStatus;
        }
    }
}

// A peer that breaks `rule`; what came of it.
std::string Hostile(net::RelayClient& client, const net::RoomCode& code, const std::string& rule) {
    if (rule == "wrong-token") {
        client.Send(net::Encode(net::Resume{code, net::HostToken{}}));
        return Outcome(client, 10s);
    }
    client.Send(net::Encode(net::Join{code, net::Role::Pad, 0, {}}));
    if (rule == "flood") {
        // Pings only, so that no key of its reaches the game: 100 a second until it is
        // dropped (at most 3 s), so that every second of them is beyond the host's limit
        // however the lossy link bunches and spreads them.
        for (uint32_t i = 0; i < 300 && !client.Closed(); ++i) {
            client.Send(net::Encode(net::Ping{i, net::kLagUnknownMs}));
            std::this_thread::sleep_for(10ms);
        }
    } else if (rule == "oversize") {
        client.Send(std::vector<uint8_t>(net::kMaxMessageBytes + 1, 0x02));
    } else if (rule == "unknown") {
        client.Send(std::vector<uint8_t>{0x30, 0, 0});
    } else if (rule == "bad-value") {
        client.Send(std::vector<uint8_t>{0x01, 0x01, 0x00, 0x07});
    } else {
        return "unknown rule " + rule;
    }
    return Outcome(client, 10s);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: kx_test_pad RELAY-URL CODE pad [PLAYER [TOKEN]] | RULE\n";
        return 2;
    }
    const auto relay = ParseRelayUrl(argv[1]);
    const auto code = net::ParseRoomCode(argv[2]);
    const std::string action = argv[3];
    if (!relay || !code) {
        std::cerr << "kx_test_pad: no relay URL or room code\n";
        return 2;
    }
    if (action == "text") {
        Say(SendText(*relay, *code));
        return 0;
    }
    auto connected = net::RelayClient::Connect(net::EndpointOf(*relay), 10s);
    if (!connected) {
        std::cerr << "kx_test_pad: " << connected.error() << "\n";
        return 2;
    }
    net::RelayClient& client = **connected;
    if (action != "pad") {
        Say(Hostile(client, *code, action));
        return 0;
    }
    const auto player = static_cast<uint8_t>(argc > 4 ? std::stoi(argv[4]) : 0);
    const auto token = argc > 5 ? TokenOf(argv[5]) : net::SlotToken{};
    if (!token) {
        std::cerr << "kx_test_pad: a slot token is 32 hexadecimal digits\n";
        return 2;
    }
    return Pad(client, *code, player, *token);
}
