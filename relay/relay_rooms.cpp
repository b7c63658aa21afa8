/*
 * Keeps rooms that join one host to its peers, and decides what each connection is sent next.
 * Received routes by the sender's part: a connection with none must open, resume or join a room, a
 * host feeds the stream or speaks to single peers, and a peer's messages go to the host. Output
 * waits in a queue or the room's stream until the caller collects woken ids with TakeWoken and
 * pulls messages with TakeWaiting. A change to a queue or stream must change heldBytes_ equally. A
 * refused connection stays in connections_ until Closed is called for it.
 */
#include "relay/relay_rooms.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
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

// The room's name in the log: the first 4 hex digits of the SHA-256 of its code, which tell
// nothing useful of the code (16 of its 80 bits at most), and which an operator told a code
// finds with `printf %s CODE | sha256sum | cut -c1-4`.
std::string LogIdOf(const net::RoomCode& code) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(code.data(), code.size(), digest.data(), &length, EVP_sha256(), nullptr);
    char text[5];
    std::snprintf(text, sizeof text, "%02x%02x", digest[0], digest[1]);
    return text;
}

const char* ReasonName(RefusalReason reason) {
    switch (reason) {
        case RefusalReason::NoSuchRoom:
            return "no such room";
        case RefusalReason::RoomFull:
            return "room full";
        case RefusalReason::WrongToken:
            return "wrong token";
        case RefusalReason::BadMessage:
            return "bad message";
        case RefusalReason::NotAllowed:
            return "not allowed";
        case RefusalReason::TooLarge:
            return "too large";
        case RefusalReason::StreamFull:
            return "stream full";
        case RefusalReason::HostGone:
            return "host gone";
        case RefusalReason::RelayFull:
            return "relay full";
        case RefusalReason::DroppedByHost:
            return "dropped by host";
    }
    return "unknown";
}

std::string Count(size_t n, const char* what) { return std::to_string(n) + " " + what; }

}  // namespace

RelayRooms::RelayRooms(RelayLimits limits, RandomBytes random, LogLine log)
    : limits_(limits), random_(std::move(random)), log_(std::move(log)) {}

void RelayRooms::Connected(ConnectionId id, const PeerAddress& from) {
    Connection& connection = connections_[id] = Connection{};
    connection.from = from;
    AddressUse& use = addresses_[from.key];
    // The count goes up even for a connection refused here, because Closed takes one off for it
    // too. With a cap of 64, the 65th is refused and still counts until it closes.
    if (++use.connections > limits_.maxConnectionsPerAddress)
        Refuse(id, RefusalReason::RelayFull,
               Count(limits_.maxConnectionsPerAddress, "connections from this address"));
}

bool RelayRooms::InRoom(ConnectionId id) const {
    const auto it = connections_.find(id);
    return it != connections_.end() && it->second.part != Part::None;
}

RelayRooms::Room* RelayRooms::RoomOf(const Connection& connection) {
    if (connection.part == Part::None) return nullptr;
    const auto it = rooms_.find(connection.room);
    return it == rooms_.end() ? nullptr : &it->second;
}

void RelayRooms::Received(ConnectionId id, std::span<const uint8_t> bytes, Clock::time_point now) {
    const auto it = connections_.find(id);
    // A refused connection may go on sending until it is closed; what it sends is passed over, so
    // it cannot open or join a room after its refusal.
    if (it == connections_.end() || it->second.refused) return;
    Connection& connection = it->second;
    const auto frame = net::CheckFrame(bytes);
    if (const auto* error = std::get_if<net::DecodeError>(&frame)) {
        if (*error == net::DecodeError::TooLarge)
            return Refuse(id, RefusalReason::TooLarge, "a length beyond a message's");
        return Refuse(id, RefusalReason::BadMessage, "a message of no known type and length");
    }
    Room* room = RoomOf(connection);
    if (connection.part == Part::None)
        FromFresh(id, connection, bytes, now);
    else if (!room)
        Refuse(id, RefusalReason::NoSuchRoom, "a message after its room ended");
    else if (connection.part == Part::Host)
        FromHost(id, *room, bytes);
    else
        FromPeer(id, connection, *room, bytes);
}

void RelayRooms::FromFresh(ConnectionId id, Connection& connection, std::span<const uint8_t> bytes,
                           Clock::time_point now) {
    const auto decoded = net::Decode(bytes);
    const auto* message = std::get_if<net::Message>(&decoded);
    if (!message) return Refuse(id, RefusalReason::BadMessage, "a first message that is wrong");
    if (std::holds_alternative<net::Open>(*message)) return OpenRoom(id, connection, now);
    if (const auto* resume = std::get_if<net::Resume>(message))
        return ResumeRoom(id, connection, *resume);
    if (const auto* join = std::get_if<net::Join>(message)) return JoinRoom(id, connection, *join);
    Refuse(id, RefusalReason::NotAllowed, "a first message but Open, Resume and Join");
}

void RelayRooms::OpenRoom(ConnectionId id, Connection& connection, Clock::time_point now) {
    AddressUse& use = addresses_[connection.from.key];
    const double seconds = std::chrono::duration<double>(now - use.counted).count();
    const double burst = limits_.OpenBurst();
    // The allowance grows with the time since the last open and stops at the burst. With 2 a
    // second and a burst of 10, ten opens at once bring it to 0, the eleventh is refused, and half
    // a second later 0 + 0.5 * 2 = 1 lets one more through.
    use.opens = std::min(
        burst, use.opens.value_or(burst) + seconds * static_cast<double>(limits_.opensPerSecond));
    // Set on a refusal too, as the time up to now is already added to opens; leaving it would
    // count that time twice.
    use.counted = now;
    if (*use.opens < 1)
        return Refuse(id, RefusalReason::RelayFull,
                      "opens from this address faster than " +
                          std::to_string(limits_.opensPerSecond) + " a second");
    *use.opens -= 1;
    // The open is paid for by now, so one refused by the caps below also uses up some of the
    // address's allowance.
    if (use.rooms >= limits_.maxRoomsPerAddress)
        return Refuse(id, RefusalReason::RelayFull,
                      Count(limits_.maxRoomsPerAddress, "rooms of this address are open"));
    if (rooms_.size() >= limits_.maxRooms)
        return Refuse(id, RefusalReason::RelayFull,
                      "the relay holds its " + Count(limits_.maxRooms, "rooms"));
    // Without random bytes there is no code or token nobody can guess: no room.
    net::RoomCode code{};
    // A code that a room already has is drawn again, since rooms_[code] below would otherwise hand
    // back that room and overwrite its host and token.
    do {
        std::array<uint8_t, net::kRoomCodeChars> random{};
        if (!random_(random))
            return Refuse(id, RefusalReason::RelayFull, "no random bytes for its code");
        // 5 random bits for each character: 80 bits in all.
        for (size_t i = 0; i < code.size(); ++i)
            code[i] = net::kRoomCodeAlphabet[random[i] % net::kRoomCodeAlphabet.size()];
    } while (rooms_.contains(code));
    // Both random draws come before any change to the rooms, so a failure leaves no half-made room
    // behind.
    net::HostToken token{};
    if (!random_(token))
        return Refuse(id, RefusalReason::RelayFull, "no random bytes for its token");
    Room& room = rooms_[code];
    room.token = token;
    room.host = id;
    room.opener = connection.from;
    room.logId = LogIdOf(code);
    ++use.rooms;
    connection.part = Part::Host;
    connection.room = code;
    Log("room " + room.logId + " opened by " + room.opener.text);
    // The room and this connection's part in it must be set before this: Queue may end other rooms
    // to find budget, and spares this one because RoomOf already finds it.
    Queue(id, net::Encode(net::Opened{code, room.token}));
}

void RelayRooms::ResumeRoom(ConnectionId id, Connection& connection, const net::Resume& resume) {
    const auto it = rooms_.find(resume.code);
    if (it == rooms_.end()) return Refuse(id, RefusalReason::NoSuchRoom, "Resume of no room");
    Room& room = it->second;
    if (!SameToken(room.token, resume.token))
        return Refuse(id, RefusalReason::WrongToken, "Resume of room " + room.logId);
    // The host's new connection takes over; the old one, if it is still there, is let go.
    if (room.host)
        Refuse(*room.host, RefusalReason::HostGone, "its host resumed on another connection");
    // Set while the old connection may still be open. When that one closes later, Closed sees
    // another id here and leaves the room alone.
    room.host = id;
    connection.part = Part::Host;
    connection.room = resume.code;
    Log("room " + room.logId + " resumed by " + connection.from.text);
    Queue(id, net::Encode(net::Opened{resume.code, room.token}));
    // Peers may have come and gone while no host was there, so the new connection is told of each
    // one now in the room, from the PeerJoined kept when it joined.
    for (const auto& [peer, peerId] : room.peers)
        Queue(id, net::Encode(connections_.at(peerId).joined));
}

void RelayRooms::JoinRoom(ConnectionId id, Connection& connection, const net::Join& join) {
    const auto it = rooms_.find(join.code);
    if (it == rooms_.end()) return Refuse(id, RefusalReason::NoSuchRoom, "Join of no room");
    Room& room = it->second;
    if (room.peers.size() >= limits_.maxPeersPerRoom)
        return Refuse(id, RefusalReason::RoomFull,
                      "room " + room.logId + " holds its " + Count(room.peers.size(), "peers"));
    // Compared by key and not by text, so IPv6 peers from one /64 count together.
    const size_t fromThere = std::count_if(room.peers.begin(), room.peers.end(), [&](auto& peer) {
        return connections_.at(peer.second).from.key == connection.from.key;
    });
    if (fromThere >= limits_.maxPeersPerAddress)
        return Refuse(
            id, RefusalReason::RoomFull,
            "room " + room.logId + " holds " + Count(fromThere, "peers from this address"));
    // Numbers count up from 1 and a leaving peer's is not handed to the next one, so a late ToPeer
    // for it finds nobody instead of a newcomer.
    const uint32_t peer = ++room.lastPeer;
    room.peers[peer] = id;
    connection.part = join.role == net::Role::Follower ? Part::Follower : Part::Pad;
    connection.room = join.code;
    connection.joined = net::PeerJoined{peer, join.role, join.player, join.token};
    // This wakes the connection as well: a follower's TakeWaiting hands out Joined first and then
    // goes on to the stream the room already holds.
    Queue(id, net::Encode(net::Joined{peer}));
    // A join is accepted while the host is away; ResumeRoom tells the host of it later.
    if (room.host) Queue(*room.host, net::Encode(connection.joined));
}

void RelayRooms::FromHost(ConnectionId id, Room& room, std::span<const uint8_t> bytes) {
    const auto type = static_cast<uint8_t>(bytes[0]);
    if (net::ClassOf(type) == net::MessageClass::Stream) {
        const net::RoomCode code = connections_.at(id).room;
        const size_t cost = room.stream.CostOfAppend(bytes.size(), limits_.maxStreamBytes);
        // EndRoom erases the room, so `room` refers to nothing after it and both calls must return
        // at once.
        if (cost == MessageBlocks::kNoRoom) return EndRoom(code, RoomEnd::StreamFull);
        // The cost worked out above still holds after other rooms are ended, because MakeRoomFor
        // leaves this room's stream as it is.
        if (!MakeRoomFor(cost, &room)) return EndRoom(code, RoomEnd::RelayBudget);
        room.stream.Append(bytes, limits_.maxStreamBytes);
        heldBytes_ += cost;
        // The room goes on after its End; the flag only picks the log line in Closed and the
        // reason in Sweep.
        if (type == static_cast<uint8_t>(net::MessageType::End)) room.streamEnded = true;
        // Pads are left asleep, as TakeWaiting gives the stream to followers alone.
        for (const auto& [peer, peerId] : room.peers)
            if (connections_.at(peerId).part == Part::Follower) Wake(peerId);
        return;
    }
    const auto decoded = net::Decode(bytes);
    const auto* message = std::get_if<net::Message>(&decoded);
    // Refusing the host does not end its room: once its connection closes, the grace begins and it
    // may resume on another.
    if (!message) return Refuse(id, RefusalReason::BadMessage, "a message of its host's wrong");
    if (const auto* ping = std::get_if<net::Ping>(message)) {
        Queue(id, net::Encode(net::Pong{ping->nonce}));
    } else if (const auto* to = std::get_if<net::ToPeer>(message)) {
        // A peer that has just left is no fault of the host's.
        const auto peer = room.peers.find(to->peer);
        // A peer whose messages cannot be queued is refused by itself; the host and the other
        // peers go on.
        if (peer != room.peers.end() && !Queue(peer->second, to->message))
            Refuse(peer->second, RefusalReason::TooLarge,
                   "more waiting for it than " + Count(limits_.maxQueuedBytes, "bytes"));
    } else if (const auto* drop = std::get_if<net::DropPeer>(message)) {
        const auto peer = room.peers.find(drop->peer);
        // The peer keeps its entry in room.peers until its connection closes; Closed then removes
        // it and sends the host PeerLeft.
        if (peer != room.peers.end())
            Refuse(peer->second, RefusalReason::DroppedByHost, "its host dropped it");
    } else {
        Refuse(id, RefusalReason::NotAllowed, "a message a host may not send");
    }
}

void RelayRooms::FromPeer(ConnectionId id, Connection& connection, Room& room,
                          std::span<const uint8_t> bytes) {
    if (net::ClassOf(bytes[0]) != net::MessageClass::FromPeer)
        return Refuse(id, RefusalReason::NotAllowed, "a message a peer may not send");
    // Passed on unread: the host checks the values, and drops the peer for a bad one.
    if (room.host && !Queue(*room.host, net::Encode(net::FromPeer{connection.joined.peer,
                                                                  {bytes.begin(), bytes.end()}})))
        Refuse(id, RefusalReason::TooLarge,
               "more waiting for its host than " + Count(limits_.maxQueuedBytes, "bytes"));
}

bool RelayRooms::MakeRoomFor(size_t bytes, const Room* own) {
    // Checked again after each room, as ending one frees its stream and what waited for its
    // connections but adds a refusal for each of them. Every round erases a room, so the loop
    // ends.
    while (heldBytes_ + bytes > limits_.maxBytes) {
        // With a budget of 256, 250 held and 10 asked for by a room whose stream holds 40, a room
        // holding 100 is ended. Had the others held 40 or less, the answer would be false: on a
        // tie, the one asking loses. With no room of its own, the asker counts as holding 0.
        const size_t ownBytes = own ? own->stream.HeldBytes() : 0;
        auto largest = rooms_.end();
        for (auto it = rooms_.begin(); it != rooms_.end(); ++it)
            if (&it->second != own && it->second.stream.HeldBytes() > ownBytes &&
                (largest == rooms_.end() ||
                 it->second.stream.HeldBytes() > largest->second.stream.HeldBytes()))
                largest = it;
        if (largest == rooms_.end()) return false;
        // The code is copied because EndRoom takes it by reference and erases the entry that owns
        // it.
        EndRoom(net::RoomCode(largest->first), RoomEnd::RelayBudget);
    }
    return true;
}

bool RelayRooms::Queue(ConnectionId id, std::span<const uint8_t> bytes) {
    Connection& connection = connections_.at(id);
    // Reported as queued though it is dropped: the refusal must stay the last message, and false
    // would make callers treat the connection as one with a full queue.
    if (connection.refused) return true;
    const size_t cost = connection.queue.CostOfAppend(bytes.size(), limits_.maxQueuedBytes);
    if (cost == MessageBlocks::kNoRoom || !MakeRoomFor(cost, RoomOf(connection))) return false;
    connection.queue.Append(bytes, limits_.maxQueuedBytes);
    heldBytes_ += cost;
    Wake(id);
    return true;
}

void RelayRooms::Refuse(ConnectionId id, RefusalReason reason, std::string_view why) {
    const auto it = connections_.find(id);
    // The first refusal stands: a later one neither writes a log line nor changes the reason sent.
    if (it == connections_.end() || it->second.refused) return;
    const Connection& connection = it->second;
    const Room* room = RoomOf(connection);
    Log("refused " + connection.from.text + (room ? " in room " + room->logId : "") + " (reason " +
        std::to_string(static_cast<int>(reason)) + ", " + ReasonName(reason) +
        "): " + std::string(why));
    Cut(id, reason);
}

void RelayRooms::Cut(ConnectionId id, RefusalReason reason) {
    const auto it = connections_.find(id);
    if (it == connections_.end() || it->second.refused) return;
    Connection& connection = it->second;
    // What was waiting goes; the refusal is the last message it gets, whatever the caps.
    heldBytes_ -= connection.queue.HeldBytes();
    connection.queue.Clear();
    const auto refused = net::Encode(net::Refused{reason});
    // Added without asking MakeRoomFor, which itself reaches Cut through EndRoom. The cost is
    // worked out on the cleared queue, so it must come after Clear and before Append.
    heldBytes_ += connection.queue.CostOfAppend(refused.size(), SIZE_MAX);
    connection.queue.Append(refused, SIZE_MAX);
    connection.refused = true;
    Wake(id);
}

void RelayRooms::Closed(ConnectionId id, Clock::time_point now) {
    const auto it = connections_.find(id);
    if (it == connections_.end()) return;
    // Moved out before the entry is erased, since its address, part and peer number are needed
    // below.
    const Connection connection = std::move(it->second);
    connections_.erase(it);
    heldBytes_ -= connection.queue.HeldBytes();
    // The address keeps its entry even at 0, so that closing and connecting again does not restore
    // its allowance of opens; Sweep removes it later.
    --addresses_.at(connection.from.key).connections;
    const auto roomIt = connection.part == Part::None ? rooms_.end() : rooms_.find(connection.room);
    if (roomIt == rooms_.end()) return;
    Room& room = roomIt->second;
    if (connection.part == Part::Host) {
        // Another connection has resumed the room in the meantime, so the host is not gone and no
        // grace begins.
        if (room.host != id) return;
        room.host.reset();
        room.hostLeft = now;
        const std::string grace = std::to_string(limits_.hostGrace.count()) + " s";
        // After its game's end, a late joiner may still follow all of it within the grace.
        Log("room " + room.logId +
            (room.streamEnded ? "'s game ended and its host left: it stays " + grace
                              : " lost its host: it waits " + grace + " for it"));
        return;
    }
    // room.peers may name only connections still in connections_: JoinRoom, ResumeRoom, FromHost
    // and EraseRoom look them up with at(), which throws for an unknown id.
    room.peers.erase(connection.joined.peer);
    if (room.host) Queue(*room.host, net::Encode(net::PeerLeft{connection.joined.peer}));
}

void RelayRooms::Sweep(Clock::time_point now) {
    // Collected first, because EndRoom erases from rooms_, which must not happen to the entry a
    // loop over it stands on.
    std::vector<net::RoomCode> expired;
    for (const auto& [code, room] : rooms_)
        if (!room.host && now - room.hostLeft >= limits_.hostGrace) expired.push_back(code);
    for (const auto& code : expired)
        EndRoom(code, rooms_.at(code).streamEnded ? RoomEnd::ByHost : RoomEnd::GracePassed);
    // An address that holds nothing is forgotten once its opens are whole again.
    std::erase_if(addresses_, [&](const auto& entry) {
        const AddressUse& use = entry.second;
        const double seconds = std::chrono::duration<double>(now - use.counted).count();
        // A new entry starts with a whole burst, so forgetting one early would give opens back.
        // With 4 left, 2 a second and a burst of 10, it goes after 3 seconds. The two counts must
        // be 0 because Closed and EraseRoom look the address up with at().
        return use.connections == 0 && use.rooms == 0 &&
               (!use.opens || *use.opens + seconds * static_cast<double>(limits_.opensPerSecond) >=
                                  limits_.OpenBurst());
    });
}

void RelayRooms::EndRoom(const net::RoomCode& code, RoomEnd end) {
    // The code must be that of a room in rooms_: the iterator is used unchecked.
    const auto it = rooms_.find(code);
    Room& room = it->second;
    // Stands for ByHost and GracePassed; the other two ends set their own reason.
    RefusalReason reason = RefusalReason::HostGone;
    std::string why;
    if (end == RoomEnd::ByHost) {
        why = "its host ended its game";
    } else if (end == RoomEnd::GracePassed) {
        why =
            "its host did not come back within " + std::to_string(limits_.hostGrace.count()) + " s";
    } else if (end == RoomEnd::StreamFull) {
        why = "its stream reached its cap of " + Count(limits_.maxStreamBytes, "bytes");
        reason = RefusalReason::StreamFull;
    } else {
        why = "the relay holds its budget of " + Count(limits_.maxBytes, "bytes") +
              ", and this room held the most (" + Count(room.stream.HeldBytes(), "bytes") + ")";
        reason = RefusalReason::RelayFull;
    }
    Log("room " + room.logId + " of " + room.opener.text + " ended: " + why);
    // Cut comes before EraseRoom, which empties the parts: the connections are already refused by
    // then, so Received does not take them for fresh ones.
    if (room.host) Cut(*room.host, reason);
    for (const auto& [peer, peerId] : room.peers) Cut(peerId, reason);
    EraseRoom(it);
}

void RelayRooms::EraseRoom(Rooms::iterator it) {
    Room& room = it->second;
    // Without this, a connection closing later would look up a room by a code that is no longer
    // its own.
    for (const auto& [peer, peerId] : room.peers) connections_.at(peerId).part = Part::None;
    if (room.host) connections_.at(*room.host).part = Part::None;
    // Only the stream is taken off here; Cut has already settled what each connection's queue
    // holds.
    heldBytes_ -= room.stream.HeldBytes();
    // Charged to the address that opened the room, even when the host has since resumed from
    // another.
    --addresses_.at(room.opener.key).rooms;
    rooms_.erase(it);
}

bool RelayRooms::TakeWaiting(ConnectionId id, const Take& take) {
    const auto it = connections_.find(id);
    if (it == connections_.end()) return false;
    Connection& connection = it->second;
    while (!connection.queue.Empty()) {
        // A message is dropped only after it was taken, so one turned down is offered first at the
        // next call.
        if (!take(connection.queue.At(connection.queue.First()))) return true;
        // What the drop frees is measured as HeldBytes before and after, not by the message's
        // size, to keep heldBytes_ equal to the blocks' real cost.
        heldBytes_ -= connection.queue.HeldBytes();
        connection.queue.DropFirst();
        heldBytes_ += connection.queue.HeldBytes();
    }
    // Checked after the queue, so a refused follower still gets its refusal but no more of the
    // stream.
    if (connection.refused || connection.part != Part::Follower) return false;
    const Room* room = RoomOf(connection);
    if (!room) return false;
    // A reference, so the place lasts between calls. If `take` accepts three messages and turns
    // down the fourth, the next call starts at the fourth. Nothing is removed from the stream,
    // which the room's followers share.
    MessageBlocks::Place& place = connection.streamPlace;
    for (; !room->stream.AtEnd(place); place = room->stream.After(place))
        if (!take(room->stream.At(place))) return true;
    return false;
}

bool RelayRooms::ToClose(ConnectionId id) const {
    const auto it = connections_.find(id);
    // The queue must be empty too, or the connection would be closed before its refusal was handed
    // over.
    return it != connections_.end() && it->second.refused && it->second.queue.Empty();
}

// Leaves the list empty. An id is in it once for each Wake, so it may come several times, and its
// connection may have closed since.
std::vector<ConnectionId> RelayRooms::TakeWoken() { return std::exchange(woken_, {}); }

}  // namespace relay
