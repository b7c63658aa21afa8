#pragma once
// The messages of network play (NETWORK.md gives the format): what peers send the host, what
// the host sends one peer, the host's stream, and the relay's own. Plain values; the codec in
// message_codec.h turns them into bytes and back.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace net {

// A message is a header (type u8, body length u16 little-endian) and that many bytes of body.
inline constexpr size_t kHeaderBytes = 3;
inline constexpr size_t kMaxBodyBytes = 512;
inline constexpr size_t kMaxMessageBytes = kHeaderBytes + kMaxBodyBytes;
// A settings file as the settings codec writes it: a mode text of at most 255 bytes and 50 more.
inline constexpr size_t kMaxSettingsBytes = 305;
inline constexpr uint8_t kStreamVersion = 1;
// A lag in milliseconds on the wire: a peer's round trip, as its Ping reports it and the
// host's Lag publishes it. This value means none measured yet, or that much or more.
inline constexpr uint16_t kLagUnknownMs = 65535;
inline std::optional<uint16_t> KnownLagMs(uint16_t wireMs) {
    if (wireMs == kLagUnknownMs) return std::nullopt;
    return wireMs;
}

enum class MessageType : uint8_t {
    Steer = 0x01,
    Space = 0x02,
    Ping = 0x03,
    Pong = 0x08,
    Seat = 0x09,
    Start = 0x10,
    NoKey = 0x11,
    Key = 0x12,
    Break = 0x13,
    RoundEnd = 0x14,
    End = 0x15,
    Lag = 0x16,
    NoBreak = 0x17,
    Open = 0x20,
    Opened = 0x21,
    Join = 0x22,
    Joined = 0x23,
    Resume = 0x24,
    PeerJoined = 0x25,
    PeerLeft = 0x26,
    FromPeer = 0x27,
    ToPeer = 0x28,
    DropPeer = 0x29,
    Refused = 0x2A,
};

// Who a message is for, which is all the relay routes by: a peer's to the host, the host's to
// one peer, the host's stream to every follower, and the relay's own control messages.
enum class MessageClass { FromPeer, ForPeer, Stream, Control };

// The class of a type byte; none for a type that is not one of MessageType.
std::optional<MessageClass> ClassOf(uint8_t type);

inline constexpr size_t kRoomCodeChars = 16;
// The characters of a room code: 5 bits each, so 16 of them carry 80 random bits.
inline constexpr std::string_view kRoomCodeAlphabet = "abcdefghijklmnopqrstuvwxyz234567";
using RoomCode = std::array<char, kRoomCodeChars>;
using HostToken = std::array<uint8_t, 32>;
using SlotToken = std::array<uint8_t, 16>;

// A room code from text: exactly kRoomCodeChars characters of kRoomCodeAlphabet.
std::optional<RoomCode> ParseRoomCode(std::string_view text);
inline std::string_view CodeText(const RoomCode& code) { return {code.data(), code.size()}; }

enum class Role : uint8_t { Follower = 1, Pad = 2 };

enum class RefusalReason : uint8_t {
    NoSuchRoom = 1,
    RoomFull = 2,
    WrongToken = 3,
    BadMessage = 4,
    NotAllowed = 5,
    TooLarge = 6,
    StreamFull = 7,
    HostGone = 8,
    RelayFull = 9,
    DroppedByHost = 10,
};
// What a refusal means, for the one it refused: "there is no such room".
std::string RefusalText(RefusalReason reason);

// From a peer to the host.
struct Steer {
    static constexpr MessageType kType = MessageType::Steer;
    uint8_t direction = 1;  // 1 up, 2 right, 3 down, 4 left
    friend bool operator==(const Steer&, const Steer&) = default;
};
struct Space {
    static constexpr MessageType kType = MessageType::Space;
    friend bool operator==(const Space&, const Space&) = default;
};
struct Ping {
    static constexpr MessageType kType = MessageType::Ping;
    uint32_t nonce = 0;
    uint16_t lagMs = kLagUnknownMs;  // the round trip the sender measured last
    friend bool operator==(const Ping&, const Ping&) = default;
};

// From the host to one peer (and Pong from the relay to the host).
struct Pong {
    static constexpr MessageType kType = MessageType::Pong;
    uint32_t nonce = 0;
    friend bool operator==(const Pong&, const Pong&) = default;
};
struct Seat {
    static constexpr MessageType kType = MessageType::Seat;
    uint8_t player = 2;  // 2..4
    SlotToken token{};
    friend bool operator==(const Seat&, const Seat&) = default;
};

// The host's stream: what its program's looks at the keyboard found, as a recording holds it,
// and its looks for the break key (each text write, key read and its end), among which the one
// that found the break is where its DOS acted on it.
struct Start {
    static constexpr MessageType kType = MessageType::Start;
    std::optional<std::vector<uint8_t>> settings;  // the settings file's bytes; none if missing
    friend bool operator==(const Start&, const Start&) = default;
};
// Looks at the keyboard that found no key; `breakLooks` looks for the break key that found none
// came before the first of them (as many NoBreak looks, folded in).
struct NoKey {
    static constexpr MessageType kType = MessageType::NoKey;
    uint32_t looks = 1;  // 1..
    uint8_t breakLooks = 0;
    friend bool operator==(const NoKey&, const NoKey&) = default;
};
// A key word the program took; `breakLooks` looks for the break key that found none came
// before its taking (as many NoBreak looks, folded in).
struct Key {
    static constexpr MessageType kType = MessageType::Key;
    uint8_t ch = 0;
    uint8_t scan = 0;
    uint8_t breakLooks = 0;
    friend bool operator==(const Key&, const Key&) = default;
};
// Looks of the program for the break key (a text write, a key read, its end) that found none;
// Break is the one that found it and acted on it.
struct NoBreak {
    static constexpr MessageType kType = MessageType::NoBreak;
    uint32_t looks = 1;  // 1..
    friend bool operator==(const NoBreak&, const NoBreak&) = default;
};
struct Break {
    static constexpr MessageType kType = MessageType::Break;
    friend bool operator==(const Break&, const Break&) = default;
};
struct RoundEnd {
    static constexpr MessageType kType = MessageType::RoundEnd;
    uint16_t round = 0;
    uint64_t pictureDigest = 0;
    friend bool operator==(const RoundEnd&, const RoundEnd&) = default;
};
// A key word as the BIOS buffer holds it.
struct KeyWord {
    uint8_t ch = 0;
    uint8_t scan = 0;
    friend bool operator==(const KeyWord&, const KeyWord&) = default;
};
struct End {
    static constexpr MessageType kType = MessageType::End;
    uint8_t status = 0;
    std::optional<KeyWord> leftInBuffer;
    // The digest of the screen the program ended on (pc/video/picture_digest.h); none for a
    // program ended at once wherever it was (its window closed).
    std::optional<uint64_t> screenDigest = std::nullopt;
    friend bool operator==(const End&, const End&) = default;
};
struct Lag {
    static constexpr MessageType kType = MessageType::Lag;
    uint8_t player = 2;  // 2..4
    uint16_t lagMs = 0;  // the player's round trip; kLagUnknownMs for none (or that much)
    friend bool operator==(const Lag&, const Lag&) = default;
};

// The relay's control messages.
struct Open {
    static constexpr MessageType kType = MessageType::Open;
    friend bool operator==(const Open&, const Open&) = default;
};
struct Opened {
    static constexpr MessageType kType = MessageType::Opened;
    RoomCode code{};
    HostToken token{};
    friend bool operator==(const Opened&, const Opened&) = default;
};
struct Join {
    static constexpr MessageType kType = MessageType::Join;
    RoomCode code{};
    Role role = Role::Follower;
    uint8_t player = 0;  // 0 any, or 2..4
    SlotToken token{};   // all zero: none
    friend bool operator==(const Join&, const Join&) = default;
};
struct Joined {
    static constexpr MessageType kType = MessageType::Joined;
    uint32_t peer = 0;
    friend bool operator==(const Joined&, const Joined&) = default;
};
struct Resume {
    static constexpr MessageType kType = MessageType::Resume;
    RoomCode code{};
    HostToken token{};
    friend bool operator==(const Resume&, const Resume&) = default;
};
struct PeerJoined {
    static constexpr MessageType kType = MessageType::PeerJoined;
    uint32_t peer = 0;
    Role role = Role::Follower;
    uint8_t player = 0;  // as the peer's Join asked
    SlotToken token{};
    friend bool operator==(const PeerJoined&, const PeerJoined&) = default;
};
struct PeerLeft {
    static constexpr MessageType kType = MessageType::PeerLeft;
    uint32_t peer = 0;
    friend bool operator==(const PeerLeft&, const PeerLeft&) = default;
};
// A whole encoded message inside another: a peer's message to the host (Steer, Space, Ping),
// or the host's to one peer (Pong, Seat). Only its header is checked with the envelope; its
// receiver decodes it.
struct FromPeer {
    static constexpr MessageType kType = MessageType::FromPeer;
    uint32_t peer = 0;
    std::vector<uint8_t> message;
    friend bool operator==(const FromPeer&, const FromPeer&) = default;
};
struct ToPeer {
    static constexpr MessageType kType = MessageType::ToPeer;
    uint32_t peer = 0;
    std::vector<uint8_t> message;
    friend bool operator==(const ToPeer&, const ToPeer&) = default;
};
struct DropPeer {
    static constexpr MessageType kType = MessageType::DropPeer;
    uint32_t peer = 0;
    friend bool operator==(const DropPeer&, const DropPeer&) = default;
};
struct Refused {
    static constexpr MessageType kType = MessageType::Refused;
    RefusalReason reason = RefusalReason::BadMessage;
    friend bool operator==(const Refused&, const Refused&) = default;
};

using Message = std::variant<Steer, Space, Ping, Pong, Seat, Start, NoKey, Key, NoBreak, Break,
                             RoundEnd, End, Lag, Open, Opened, Join, Joined, Resume, PeerJoined,
                             PeerLeft, FromPeer, ToPeer, DropPeer, Refused>;

}  // namespace net
