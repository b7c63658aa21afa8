#pragma once
// The relay's rooms, with no socket in sight: which connection is a room's host, which are its
// peers, and what each connection is to be sent next. The server (relay_server.h) hands it each
// whole message a connection sent and writes out what it queues. It reads a message's header to
// route it and decodes only its own control messages; the game's messages pass through.
//
// It keeps every message it holds (each room's stream, what waits for each connection) in
// blocks (message_blocks.h) and counts what they really cost against a relay-wide budget; it
// caps what one address may hold; and it tells its log (one line each) every room opened and
// ended, with why, and every refusal. The log names a room by an id an operator can share: the
// first 4 hex digits of the SHA-256 of its code, never the code.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/expected.h"
#include "net/messages.h"
#include "relay/message_blocks.h"
#include "relay/peer_address.h"

namespace relay {

using ConnectionId = uint64_t;
using Clock = std::chrono::steady_clock;

struct RelayLimits {
    size_t maxPeersPerRoom = 16;
    size_t maxRooms = 1000;
    // Every message the relay holds, in the bytes it really costs: beyond it, the room that
    // holds the most goes first.
    size_t maxBytes = 256u << 20;
    size_t maxStreamBytes = 32u << 20;  // of one room's stream, kept for late joiners
    size_t maxQueuedBytes = 1u << 20;   // waiting to be sent to one connection
    size_t maxConnectionsPerAddress = 64;
    // Rooms one address opened that are still there (a room waiting for its host counts).
    size_t maxRoomsPerAddress = 8;
    // The peers one address may have in one room: enough for a household behind one router
    // (three followers and three pads), less than a room.
    size_t maxPeersPerAddress = 8;
    // Opens one address may make: this many a second, after a burst of OpenBurst().
    size_t opensPerSecond = 2;
    double OpenBurst() const { return static_cast<double>(std::max<size_t>(10, opensPerSecond)); }
    std::chrono::seconds hostGrace{30};  // a room without its host waits that long for it
};

class RelayRooms {
  public:
    // Fills a span with random bytes (getrandom in the server), or fails; a room is then
    // refused as if the relay were full.
    using RandomBytes = std::function<Expected<void>(std::span<uint8_t>)>;
    // One line of the relay's log, without the program's name.
    using LogLine = std::function<void(const std::string&)>;
    // Takes a whole message to send, or says false when it has no room for it now.
    using Take = std::function<bool(std::span<const uint8_t>)>;

    RelayRooms(RelayLimits limits, RandomBytes random, LogLine log);

    void Connected(ConnectionId id, const PeerAddress& from);
    // One whole message from a connection; `bytes` may be anything.
    void Received(ConnectionId id, std::span<const uint8_t> bytes, Clock::time_point now);
    // Refuses a connection for what the server saw (a text message, one beyond
    // kMaxMessageBytes), logging `why`.
    void Refuse(ConnectionId id, net::RefusalReason reason, std::string_view why);
    void Closed(ConnectionId id, Clock::time_point now);
    // Ends the rooms whose host stayed away beyond its grace.
    void Sweep(Clock::time_point now);

    // Hands `take` the messages waiting for a connection, in order, while it takes them; true
    // when some are still waiting.
    bool TakeWaiting(ConnectionId id, const Take& take);
    // True once a refused connection has been sent all it is to get: the server closes it.
    bool ToClose(ConnectionId id) const;
    // The connections that have something new to send or are to be closed, since last asked.
    std::vector<ConnectionId> TakeWoken();
    bool InRoom(ConnectionId id) const;

  private:
    // Why a room ends, for the log and for its connections' refusal.
    enum class RoomEnd { ByHost, GracePassed, StreamFull, RelayBudget };
    struct Room {
        std::optional<ConnectionId> host;
        net::HostToken token{};
        Clock::time_point hostLeft{};
        MessageBlocks stream;
        bool streamEnded = false;  // the stream carried its End: the host ended its game
        std::map<uint32_t, ConnectionId> peers;
        uint32_t lastPeer = 0;
        PeerAddress opener;
        std::string logId;
    };
    enum class Part { None, Host, Follower, Pad };
    struct Connection {
        Part part = Part::None;
        net::RoomCode room{};
        net::PeerJoined joined;  // a peer's, as the host is told of it
        PeerAddress from;
        MessageBlocks queue;
        MessageBlocks::Place streamPlace;  // a follower's place in its room's stream
        bool refused = false;
    };
    // What one address holds, and its opens' allowance.
    struct AddressUse {
        size_t connections = 0;
        size_t rooms = 0;
        std::optional<double> opens;  // none: a whole burst
        Clock::time_point counted{};
    };
    struct CodeHash {
        size_t operator()(const net::RoomCode& code) const {
            return std::hash<std::string_view>{}(net::CodeText(code));
        }
    };
    using Rooms = std::unordered_map<net::RoomCode, Room, CodeHash>;

    void FromFresh(ConnectionId id, Connection& connection, std::span<const uint8_t> bytes,
                   Clock::time_point now);
    void FromHost(ConnectionId id, Room& room, std::span<const uint8_t> bytes);
    void FromPeer(ConnectionId id, Connection& connection, Room& room,
                  std::span<const uint8_t> bytes);
    void OpenRoom(ConnectionId id, Connection& connection, Clock::time_point now);
    void ResumeRoom(ConnectionId id, Connection& connection, const net::Resume& resume);
    void JoinRoom(ConnectionId id, Connection& connection, const net::Join& join);
    void EndRoom(const net::RoomCode& code, RoomEnd end);
    void EraseRoom(Rooms::iterator room);
    // Frees budget for `bytes` more by ending the rooms that hold the most, while they hold
    // more than `own` (the room asking, if any); false when that is not enough.
    bool MakeRoomFor(size_t bytes, const Room* own);
    // Queues a message; false (and nothing queued) when its queue or the budget would overflow.
    bool Queue(ConnectionId id, std::span<const uint8_t> bytes);
    // Refuses a connection with no log line (a room's end has its own).
    void Cut(ConnectionId id, net::RefusalReason reason);
    void Wake(ConnectionId id) { woken_.push_back(id); }
    Room* RoomOf(const Connection& connection);
    void Log(const std::string& line) const { log_(line); }

    RelayLimits limits_;
    RandomBytes random_;
    LogLine log_;

    // Looked up at each message, by thousands of connections: hashed.
    std::unordered_map<ConnectionId, Connection> connections_;
    Rooms rooms_;
    std::unordered_map<std::string, AddressUse> addresses_;
    std::vector<ConnectionId> woken_;
    size_t heldBytes_ = 0;  // what every message held costs: within maxBytes, but refusals
};

}  // namespace relay
