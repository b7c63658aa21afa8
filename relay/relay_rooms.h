#pragma once
// The relay's rooms, with no socket in sight: which connection is a room's host, which are its
// peers, and what each connection is to be sent next. The server (relay_server.h) hands it each
// whole message a connection sent and writes out what it queues. It reads a message's header to
// route it and decodes only its own control messages; the game's messages pass through.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/expected.h"
#include "net/messages.h"

namespace relay {

using ConnectionId = uint64_t;
using Clock = std::chrono::steady_clock;

struct RelayLimits {
    size_t maxPeersPerRoom = 16;
    size_t maxRooms = 1000;
    size_t maxStreamBytes = 32u << 20;   // of one room's stream, kept for late joiners
    size_t maxQueuedBytes = 1u << 20;    // waiting to be sent to one connection
    std::chrono::seconds hostGrace{30};  // a room without its host waits that long for it
};

class RelayRooms {
  public:
    // Fills a span with random bytes (getrandom in the server), or fails; a room is then
    // refused as if the relay were full.
    using RandomBytes = std::function<Expected<void>(std::span<uint8_t>)>;

    RelayRooms(RelayLimits limits, RandomBytes random);

    void Connected(ConnectionId id);
    // One whole message from a connection; `bytes` may be anything.
    void Received(ConnectionId id, std::span<const uint8_t> bytes);
    // A message beyond kMaxMessageBytes, or one that was not binary.
    void Refuse(ConnectionId id, net::RefusalReason reason);
    void Closed(ConnectionId id, Clock::time_point now);
    // Closes the rooms whose host stayed away beyond its grace.
    void Sweep(Clock::time_point now);

    // The next message to send to a connection, taken off its queue; none when nothing waits.
    std::optional<std::vector<uint8_t>> TakeNext(ConnectionId id);
    // True once a refused connection has been sent all it is to get: the server closes it.
    bool ToClose(ConnectionId id) const;
    // The connections that have something new to send or are to be closed, since last asked.
    std::vector<ConnectionId> TakeWoken();
    bool InRoom(ConnectionId id) const;

  private:
    struct Room {
        std::optional<ConnectionId> host;
        net::HostToken token{};
        Clock::time_point hostLeft{};
        std::vector<std::vector<uint8_t>> stream;
        size_t streamBytes = 0;
        std::map<uint32_t, ConnectionId> peers;
        uint32_t lastPeer = 0;
    };
    enum class Part { None, Host, Follower, Pad };
    struct Connection {
        Part part = Part::None;
        net::RoomCode room{};
        net::PeerJoined joined;  // a peer's, as the host is told of it
        std::deque<std::vector<uint8_t>> queue;
        size_t queuedBytes = 0;
        size_t streamSent = 0;  // a follower's place in its room's stream
        bool refused = false;
    };

    void FromFresh(ConnectionId id, Connection& connection, std::span<const uint8_t> bytes);
    void FromHost(ConnectionId id, Connection& connection, Room& room,
                  std::span<const uint8_t> bytes);
    void FromPeer(ConnectionId id, Connection& connection, Room& room,
                  std::span<const uint8_t> bytes);
    void OpenRoom(ConnectionId id, Connection& connection);
    void ResumeRoom(ConnectionId id, Connection& connection, const net::Resume& resume);
    void JoinRoom(ConnectionId id, Connection& connection, const net::Join& join);
    void CloseRoom(const net::RoomCode& code, net::RefusalReason reason);
    // Queues a message; false (and the connection refused) when its queue would overflow.
    bool Queue(ConnectionId id, std::vector<uint8_t> bytes);
    void Wake(ConnectionId id) { woken_.push_back(id); }
    Room* RoomOf(const Connection& connection);

    RelayLimits limits_;
    RandomBytes random_;
    struct CodeHash {
        size_t operator()(const net::RoomCode& code) const {
            return std::hash<std::string_view>{}(net::CodeText(code));
        }
    };

    // Looked up at each message, by thousands of connections: hashed.
    std::unordered_map<ConnectionId, Connection> connections_;
    std::unordered_map<net::RoomCode, Room, CodeHash> rooms_;
    std::vector<ConnectionId> woken_;
};

}  // namespace relay
