#include "relay/relay_rooms.h"

#include <utility>
#include <variant>

#include "net/message_codec.h"

namespace relay {
namespace {

using net::RefusalReason;

// Compares every byte whatever the first difference, so the time taken tells nothing of it.
bool SameToken(const net::HostToken& a, const net::HostToken& b) {
    uint8_t difference = 0;
    for (size_t i = 0; i < a.size(); ++i) difference |= a[i] ^ b[i];
    return difference == 0;
}

}  // namespace

RelayRooms::RelayRooms(RelayLimits limits, RandomBytes random)
    : limits_(limits), random_(std::move(random)) {}

void RelayRooms::Connected(ConnectionId id) { connections_[id] = Connection{}; }

bool RelayRooms::InRoom(ConnectionId id) const {
    const auto it = connections_.find(id);
    return it != connections_.end() && it->second.part != Part::None;
}

RelayRooms::Room* RelayRooms::RoomOf(const Connection& connection) {
    if (connection.part == Part::None) return nullptr;
    const auto it = rooms_.find(connection.room);
    return it == rooms_.end() ? nullptr : &it->second;
}

void RelayRooms::Received(ConnectionId id, std::span<const uint8_t> bytes) {
    const auto it = connections_.find(id);
    if (it == connections_.end() || it->second.refused) return;
    Connection& connection = it->second;
    const auto frame = net::CheckFrame(bytes);
    if (const auto* error = std::get_if<net::DecodeError>(&frame)) {
        Refuse(id, *error == net::DecodeError::TooLarge ? RefusalReason::TooLarge
                                                        : RefusalReason::BadMessage);
        return;
    }
    Room* room = RoomOf(connection);
    if (connection.part == Part::None)
        FromFresh(id, connection, bytes);
    else if (!room)
        Refuse(id, RefusalReason::NoSuchRoom);
    else if (connection.part == Part::Host)
        FromHost(id, connection, *room, bytes);
    else
        FromPeer(id, connection, *room, bytes);
}

void RelayRooms::FromFresh(ConnectionId id, Connection& connection,
                           std::span<const uint8_t> bytes) {
    const auto decoded = net::Decode(bytes);
    const auto* message = std::get_if<net::Message>(&decoded);
    if (!message) return Refuse(id, RefusalReason::BadMessage);
    if (std::holds_alternative<net::Open>(*message)) return OpenRoom(id, connection);
    if (const auto* resume = std::get_if<net::Resume>(message))
        return ResumeRoom(id, connection, *resume);
    if (const auto* join = std::get_if<net::Join>(message)) return JoinRoom(id, connection, *join);
    Refuse(id, RefusalReason::NotAllowed);
}

void RelayRooms::OpenRoom(ConnectionId id, Connection& connection) {
    if (rooms_.size() >= limits_.maxRooms) return Refuse(id, RefusalReason::RelayFull);
    // Without random bytes there is no code or token nobody can guess: no room.
    net::RoomCode code{};
    do {
        std::array<uint8_t, net::kRoomCodeChars> random{};
        if (!random_(random)) return Refuse(id, RefusalReason::RelayFull);
        // 5 random bits for each character: 80 bits in all.
        for (size_t i = 0; i < code.size(); ++i)
            code[i] = net::kRoomCodeAlphabet[random[i] % net::kRoomCodeAlphabet.size()];
    } while (rooms_.contains(code));
    net::HostToken token{};
    if (!random_(token)) return Refuse(id, RefusalReason::RelayFull);
    Room& room = rooms_[code];
    room.token = token;
    room.host = id;
    connection.part = Part::Host;
    connection.room = code;
    Queue(id, net::Encode(net::Opened{code, room.token}));
}

void RelayRooms::ResumeRoom(ConnectionId id, Connection& connection, const net::Resume& resume) {
    const auto it = rooms_.find(resume.code);
    if (it == rooms_.end()) return Refuse(id, RefusalReason::NoSuchRoom);
    Room& room = it->second;
    if (!SameToken(room.token, resume.token)) return Refuse(id, RefusalReason::WrongToken);
    // The host's new connection takes over; the old one, if it is still there, is let go.
    if (room.host) Refuse(*room.host, RefusalReason::HostGone);
    room.host = id;
    connection.part = Part::Host;
    connection.room = resume.code;
    Queue(id, net::Encode(net::Opened{resume.code, room.token}));
    for (const auto& [peer, peerId] : room.peers)
        Queue(id, net::Encode(connections_.at(peerId).joined));
}

void RelayRooms::JoinRoom(ConnectionId id, Connection& connection, const net::Join& join) {
    const auto it = rooms_.find(join.code);
    if (it == rooms_.end()) return Refuse(id, RefusalReason::NoSuchRoom);
    Room& room = it->second;
    if (room.peers.size() >= limits_.maxPeersPerRoom) return Refuse(id, RefusalReason::RoomFull);
    const uint32_t peer = ++room.lastPeer;
    room.peers[peer] = id;
    connection.part = join.role == net::Role::Follower ? Part::Follower : Part::Pad;
    connection.room = join.code;
    connection.joined = net::PeerJoined{peer, join.role, join.player, join.token};
    Queue(id, net::Encode(net::Joined{peer}));
    if (room.host) Queue(*room.host, net::Encode(connection.joined));
}

void RelayRooms::FromHost(ConnectionId id, Connection&, Room& room,
                          std::span<const uint8_t> bytes) {
    const auto type = static_cast<uint8_t>(bytes[0]);
    if (net::ClassOf(type) == net::MessageClass::Stream) {
        if (room.streamBytes + bytes.size() > limits_.maxStreamBytes)
            return Refuse(id, RefusalReason::StreamFull);
        room.stream.emplace_back(bytes.begin(), bytes.end());
        room.streamBytes += bytes.size();
        for (const auto& [peer, peerId] : room.peers)
            if (connections_.at(peerId).part == Part::Follower) Wake(peerId);
        return;
    }
    const auto decoded = net::Decode(bytes);
    const auto* message = std::get_if<net::Message>(&decoded);
    if (!message) return Refuse(id, RefusalReason::BadMessage);
    if (const auto* ping = std::get_if<net::Ping>(message)) {
        Queue(id, net::Encode(net::Pong{ping->nonce}));
    } else if (const auto* to = std::get_if<net::ToPeer>(message)) {
        // A peer that has just left is no fault of the host's.
        const auto peer = room.peers.find(to->peer);
        if (peer != room.peers.end() && !Queue(peer->second, to->message))
            Refuse(peer->second, RefusalReason::TooLarge);
    } else if (const auto* drop = std::get_if<net::DropPeer>(message)) {
        const auto peer = room.peers.find(drop->peer);
        if (peer != room.peers.end()) Refuse(peer->second, RefusalReason::DroppedByHost);
    } else {
        Refuse(id, RefusalReason::NotAllowed);
    }
}

void RelayRooms::FromPeer(ConnectionId id, Connection& connection, Room& room,
                          std::span<const uint8_t> bytes) {
    if (net::ClassOf(bytes[0]) != net::MessageClass::FromPeer)
        return Refuse(id, RefusalReason::NotAllowed);
    // Passed on unread: the host checks the values, and drops the peer for a bad one.
    if (room.host && !Queue(*room.host, net::Encode(net::FromPeer{connection.joined.peer,
                                                                  {bytes.begin(), bytes.end()}})))
        Refuse(id, RefusalReason::TooLarge);
}

bool RelayRooms::Queue(ConnectionId id, std::vector<uint8_t> bytes) {
    Connection& connection = connections_.at(id);
    if (connection.refused) return true;
    if (connection.queuedBytes + bytes.size() > limits_.maxQueuedBytes) return false;
    connection.queuedBytes += bytes.size();
    connection.queue.push_back(std::move(bytes));
    Wake(id);
    return true;
}

void RelayRooms::Refuse(ConnectionId id, RefusalReason reason) {
    const auto it = connections_.find(id);
    if (it == connections_.end() || it->second.refused) return;
    Connection& connection = it->second;
    // What was waiting goes; the refusal is the last message it gets.
    connection.queue.clear();
    connection.queuedBytes = 0;
    connection.queue.push_back(net::Encode(net::Refused{reason}));
    connection.refused = true;
    Wake(id);
}

void RelayRooms::Closed(ConnectionId id, Clock::time_point now) {
    const auto it = connections_.find(id);
    if (it == connections_.end()) return;
    const Connection connection = std::move(it->second);
    connections_.erase(it);
    Room* room = RoomOf(connection);
    if (!room) return;
    if (connection.part == Part::Host) {
        if (room->host == id) {
            room->host.reset();
            room->hostLeft = now;
        }
        return;
    }
    room->peers.erase(connection.joined.peer);
    if (room->host) Queue(*room->host, net::Encode(net::PeerLeft{connection.joined.peer}));
}

void RelayRooms::Sweep(Clock::time_point now) {
    std::vector<net::RoomCode> expired;
    for (const auto& [code, room] : rooms_)
        if (!room.host && now - room.hostLeft >= limits_.hostGrace) expired.push_back(code);
    for (const auto& code : expired) CloseRoom(code, RefusalReason::HostGone);
}

void RelayRooms::CloseRoom(const net::RoomCode& code, RefusalReason reason) {
    const auto it = rooms_.find(code);
    for (const auto& [peer, peerId] : it->second.peers) {
        Refuse(peerId, reason);
        connections_.at(peerId).part = Part::None;
    }
    rooms_.erase(it);
}

std::optional<std::vector<uint8_t>> RelayRooms::TakeNext(ConnectionId id) {
    const auto it = connections_.find(id);
    if (it == connections_.end()) return std::nullopt;
    Connection& connection = it->second;
    if (!connection.queue.empty()) {
        std::vector<uint8_t> bytes = std::move(connection.queue.front());
        connection.queue.pop_front();
        connection.queuedBytes -= connection.refused ? 0 : bytes.size();
        return bytes;
    }
    if (connection.refused || connection.part != Part::Follower) return std::nullopt;
    const Room* room = RoomOf(connection);
    if (!room || connection.streamSent >= room->stream.size()) return std::nullopt;
    return room->stream[connection.streamSent++];
}

bool RelayRooms::ToClose(ConnectionId id) const {
    const auto it = connections_.find(id);
    return it != connections_.end() && it->second.refused && it->second.queue.empty();
}

std::vector<ConnectionId> RelayRooms::TakeWoken() { return std::exchange(woken_, {}); }

}  // namespace relay
