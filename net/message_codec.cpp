/*
 * Turns the bytes of one message into a typed value and back. Coming in, Decode has CheckFrame
 * settle the header, the type and the body length, and only then lets DecodeBody read the fields
 * through a BodyReader and check their values. Going out, Encode has EncodeBody fill a BodyWriter,
 * which then puts the header in front. BoundsOf, DecodeBody and EncodeBody each spell out the body
 * layouts, so a change to a message's fields must be made in all three. Nothing is kept from one
 * call to the next.
 */
#include "net/message_codec.h"

#include <algorithm>
#include <type_traits>

namespace net {
namespace {

// Both ends are allowed lengths; a body of fixed size has min equal to max.
struct BodyBounds {
    size_t min;
    size_t max;
};

// The field widths come from the message types themselves, so the lengths below follow if a code
// or token changes size.
constexpr size_t kCode = kRoomCodeChars;
constexpr size_t kHost = std::tuple_size_v<HostToken>;
constexpr size_t kSlot = std::tuple_size_v<SlotToken>;

// The body lengths each type allows; none for a byte that is no type.
std::optional<BodyBounds> BoundsOf(MessageType type) {
    auto exactly = [](size_t n) { return BodyBounds{n, n}; };
    switch (type) {
        case MessageType::Steer:
            return exactly(1);
        case MessageType::Space:
            return exactly(0);
        case MessageType::Ping:
            // The sums follow the order of the fields on the wire: here a nonce of 4 bytes and a
            // lag of 2, so 6.
            return exactly(4 + 2);
        case MessageType::Pong:
            return exactly(4);
        case MessageType::Seat:
            return exactly(1 + kSlot);
        case MessageType::Start:
            // A version byte and a flag come first, then the settings, if there are any: 2 to 307
            // bytes.
            return BodyBounds{2, 2 + kMaxSettingsBytes};
        case MessageType::NoKey:
            return exactly(4 + 1);
        case MessageType::Key:
            return exactly(2 + 1);
        case MessageType::NoBreak:
            return exactly(4);
        case MessageType::Break:
            return exactly(0);
        case MessageType::RoundEnd:
            return exactly(2 + 8);
        case MessageType::End:
            // The length is fixed although the key and the digest are optional: an absent one
            // still takes up its bytes, as zeros.
            return exactly(4 + 1 + 8);
        case MessageType::Lag:
            return exactly(3);
        case MessageType::Open:
            return exactly(0);
        case MessageType::Opened:
            return exactly(kCode + kHost);
        case MessageType::Join:
            return exactly(kCode + 2 + kSlot);
        case MessageType::Joined:
            return exactly(4);
        case MessageType::Resume:
            return exactly(kCode + kHost);
        case MessageType::PeerJoined:
            return exactly(4 + 2 + kSlot);
        case MessageType::PeerLeft:
            return exactly(4);
        case MessageType::FromPeer:
            // An envelope holds a peer number and at least the header of an inner message, so 7
            // bytes or more. At the top limit of 512, 508 are left for the inner message with its
            // header.
            return BodyBounds{4 + kHeaderBytes, kMaxBodyBytes};
        case MessageType::ToPeer:
            return BodyBounds{4 + kHeaderBytes, kMaxBodyBytes};
        case MessageType::DropPeer:
            return exactly(4);
        case MessageType::Refused:
            return exactly(1);
    }
    // The switch has no default, so a byte that matches no enumerator ends up here.
    return std::nullopt;
}

// Reads a body front to back; each read assumes CheckFrame found the length right.
class BodyReader {
  public:
    // Only a view is held, so the bytes must outlive the reader.
    explicit BodyReader(std::span<const uint8_t> body) : body_(body) {}
    uint8_t U8() { return body_[at_++]; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
    uint32_t U32() { return U16() | static_cast<uint32_t>(U16()) << 16; }
    uint64_t U64() { return U32() | static_cast<uint64_t>(U32()) << 32; }
    template <size_t N>
    std::array<uint8_t, N> Bytes() {
        std::array<uint8_t, N> out{};
        for (auto& byte : out) byte = U8();
        return out;
    }
    // Takes what is left, possibly nothing, as a copy that the message can own. It suits only the
    // last field, since no length is stored in front of it.
    std::vector<uint8_t> Rest() {
        std::vector<uint8_t> out(body_.begin() + static_cast<std::ptrdiff_t>(at_), body_.end());
        at_ = body_.size();
        return out;
    }

  private:
    std::span<const uint8_t> body_;
    // Index of the next unread byte. It moves with each read, so the order of the calls is what
    // assigns bytes to fields.
    size_t at_ = 0;
};

// Gathers the body alone, because the header holds the body's length, which is known only once all
// fields are written.
class BodyWriter {
  public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    // The low byte goes first, and the wider writers build on this one: 0x1234 becomes 34 12.
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void U64(uint64_t v) {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    template <typename Range>
    void Bytes(const Range& range) {
        for (auto byte : range) U8(static_cast<uint8_t>(byte));
    }
    std::vector<uint8_t> Framed(MessageType type) const {
        std::vector<uint8_t> out(kHeaderBytes + bytes_.size());
        out[0] = static_cast<uint8_t>(type);
        // The length excludes the header and is split low byte first: a body of 307 bytes (0x133)
        // gives 33 01.
        out[1] = static_cast<uint8_t>(bytes_.size());
        out[2] = static_cast<uint8_t>(bytes_.size() >> 8);
        std::copy(bytes_.begin(), bytes_.end(), out.begin() + kHeaderBytes);
        return out;
    }

  private:
    std::vector<uint8_t> bytes_;
};

bool IsSeatPlayer(uint8_t player) { return player >= 2 && player <= 4; }
// Joining may leave the player open with 0, whereas a Seat must name one of 2 to 4.
bool IsAskedPlayer(uint8_t player) { return player == 0 || IsSeatPlayer(player); }
// This check and the next guard the casts to Role and RefusalReason, so their ranges must grow
// with those enums.
bool IsRole(uint8_t role) { return role == 1 || role == 2; }
bool IsRefusalReason(uint8_t reason) { return reason >= 1 && reason <= 10; }

// Consumes the full width of the code even when its characters are refused, so the reader stands
// at the next field either way.
std::optional<RoomCode> ReadCode(BodyReader& reader) {
    std::array<uint8_t, kCode> bytes = reader.Bytes<kCode>();
    return ParseRoomCode({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// An inner message of `wanted` class that fills the rest of an envelope's body.
bool IsInnerOf(std::span<const uint8_t> inner, MessageClass wanted) {
    const auto checked = CheckFrame(inner);
    const auto* type = std::get_if<MessageType>(&checked);
    return type && ClassOf(static_cast<uint8_t>(*type)) == wanted;
}

// Expects a body whose length CheckFrame has accepted for this type, as the reads have no bounds
// checks of their own. None means that a value was refused. Fields are read in wire order, into
// locals where they must be checked before the message is built.
std::optional<Message> DecodeBody(MessageType type, std::span<const uint8_t> body) {
    BodyReader in(body);
    switch (type) {
        case MessageType::Steer: {
            const uint8_t direction = in.U8();
            if (direction < 1 || direction > 4) return std::nullopt;
            return Steer{direction};
        }
        case MessageType::Space:
            return Space{};
        case MessageType::Ping: {
            const uint32_t nonce = in.U32();
            return Ping{nonce, in.U16()};
        }
        case MessageType::Pong:
            return Pong{in.U32()};
        case MessageType::Seat: {
            const uint8_t player = in.U8();
            if (!IsSeatPlayer(player)) return std::nullopt;
            return Seat{player, in.Bytes<kSlot>()};
        }
        case MessageType::Start: {
            const uint8_t version = in.U8(), present = in.U8();
            if (version != kStreamVersion || present > 1) return std::nullopt;
            std::vector<uint8_t> settings = in.Rest();
            // The flag keeps a missing settings file apart from an empty one: flag 1 with no bytes
            // after it gives an empty vector, flag 0 gives none. Bytes after flag 0 contradict it
            // and are refused.
            if (present == 0) {
                if (!settings.empty()) return std::nullopt;
                return Start{};
            }
            return Start{std::move(settings)};
        }
        case MessageType::NoKey: {
            const uint32_t looks = in.U32();
            // The message stands for a run of looks, and a run of none has no meaning.
            if (looks == 0) return std::nullopt;
            return NoKey{looks, in.U8()};
        }
        case MessageType::Key: {
            const uint8_t ch = in.U8(), scan = in.U8();
            return Key{ch, scan, in.U8()};
        }
        case MessageType::NoBreak: {
            const uint32_t looks = in.U32();
            if (looks == 0) return std::nullopt;
            return NoBreak{looks};
        }
        case MessageType::Break:
            return Break{};
        case MessageType::RoundEnd: {
            const uint16_t round = in.U16();
            return RoundEnd{round, in.U64()};
        }
        case MessageType::End: {
            const uint8_t status = in.U8(), left = in.U8(), ch = in.U8(), scan = in.U8();
            // An absent key must have zeros in its place, so that an End has just one valid
            // encoding: flag 0 with ch 13 is refused. The digest below follows the same rule.
            if (left > 1 || (left == 0 && (ch != 0 || scan != 0))) return std::nullopt;
            const uint8_t screen = in.U8();
            const uint64_t digest = in.U64();
            if (screen > 1 || (screen == 0 && digest != 0)) return std::nullopt;
            End end{status, std::nullopt, std::nullopt};
            if (left) end.leftInBuffer = KeyWord{ch, scan};
            if (screen) end.screenDigest = digest;
            return end;
        }
        case MessageType::Lag: {
            const uint8_t player = in.U8();
            if (!IsSeatPlayer(player)) return std::nullopt;
            return Lag{player, in.U16()};
        }
        case MessageType::Open:
            return Open{};
        case MessageType::Opened:
        // Both bodies are a code and a host token; only the type byte tells them apart.
        case MessageType::Resume: {
            const auto code = ReadCode(in);
            if (!code) return std::nullopt;
            const HostToken token = in.Bytes<kHost>();
            if (type == MessageType::Opened) return Opened{*code, token};
            return Resume{*code, token};
        }
        case MessageType::Join: {
            const auto code = ReadCode(in);
            // Role and player are read before the code's result is tested, which does no harm as
            // the length is already known to fit.
            const uint8_t role = in.U8(), player = in.U8();
            if (!code || !IsRole(role) || !IsAskedPlayer(player)) return std::nullopt;
            return Join{*code, static_cast<Role>(role), player, in.Bytes<kSlot>()};
        }
        case MessageType::Joined:
            return Joined{in.U32()};
        case MessageType::PeerJoined: {
            const uint32_t peer = in.U32();
            const uint8_t role = in.U8(), player = in.U8();
            if (!IsRole(role) || !IsAskedPlayer(player)) return std::nullopt;
            return PeerJoined{peer, static_cast<Role>(role), player, in.Bytes<kSlot>()};
        }
        case MessageType::PeerLeft:
            return PeerLeft{in.U32()};
        case MessageType::FromPeer:
        case MessageType::ToPeer: {
            const uint32_t peer = in.U32();
            std::vector<uint8_t> inner = in.Rest();
            // The direction of the envelope decides what it may carry: a FromPeer holds Steer,
            // Space or Ping, a ToPeer holds Pong or Seat. Stream and control messages fit in
            // neither.
            if (type == MessageType::FromPeer) {
                if (!IsInnerOf(inner, MessageClass::FromPeer)) return std::nullopt;
                return FromPeer{peer, std::move(inner)};
            }
            if (!IsInnerOf(inner, MessageClass::ForPeer)) return std::nullopt;
            return ToPeer{peer, std::move(inner)};
        }
        case MessageType::DropPeer:
            return DropPeer{in.U32()};
        case MessageType::Refused: {
            const uint8_t reason = in.U8();
            if (!IsRefusalReason(reason)) return std::nullopt;
            return Refused{static_cast<RefusalReason>(reason)};
        }
    }
    return std::nullopt;
}

// Writes the fields in the order in which DecodeBody reads them. The branches are chosen at
// compile time by the variant's alternative, and a type without a branch writes nothing. The
// compiler does not point out a forgotten one, so a new message with fields needs its branch added
// here.
void EncodeBody(const Message& message, BodyWriter& out) {
    std::visit(
        [&out](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, Steer>) {
                out.U8(m.direction);
            } else if constexpr (std::is_same_v<M, Ping>) {
                out.U32(m.nonce);
                out.U16(m.lagMs);
            } else if constexpr (std::is_same_v<M, Pong>) {
                out.U32(m.nonce);
            } else if constexpr (std::is_same_v<M, Seat>) {
                out.U8(m.player);
                out.Bytes(m.token);
            } else if constexpr (std::is_same_v<M, Start>) {
                out.U8(kStreamVersion);
                // The flag is written even without settings, so the shortest Start body is 2
                // bytes.
                out.U8(m.settings ? 1 : 0);
                if (m.settings) out.Bytes(*m.settings);
            } else if constexpr (std::is_same_v<M, NoKey>) {
                out.U32(m.looks);
                out.U8(m.breakLooks);
            } else if constexpr (std::is_same_v<M, Key>) {
                out.U8(m.ch);
                out.U8(m.scan);
                out.U8(m.breakLooks);
            } else if constexpr (std::is_same_v<M, NoBreak>) {
                out.U32(m.looks);
            } else if constexpr (std::is_same_v<M, RoundEnd>) {
                out.U16(m.round);
                out.U64(m.pictureDigest);
            } else if constexpr (std::is_same_v<M, End>) {
                out.U8(m.status);
                out.U8(m.leftInBuffer ? 1 : 0);
                // Zeros fill the place of an absent key, which DecodeBody insists on; the digest
                // is treated alike.
                out.U8(m.leftInBuffer ? m.leftInBuffer->ch : 0);
                out.U8(m.leftInBuffer ? m.leftInBuffer->scan : 0);
                out.U8(m.screenDigest ? 1 : 0);
                out.U64(m.screenDigest.value_or(0));
            } else if constexpr (std::is_same_v<M, Lag>) {
                out.U8(m.player);
                out.U16(m.lagMs);
            } else if constexpr (std::is_same_v<M, Opened> || std::is_same_v<M, Resume>) {
                out.Bytes(m.code);
                out.Bytes(m.token);
            } else if constexpr (std::is_same_v<M, Join>) {
                out.Bytes(m.code);
                out.U8(static_cast<uint8_t>(m.role));
                out.U8(m.player);
                out.Bytes(m.token);
            } else if constexpr (std::is_same_v<M, PeerJoined>) {
                out.U32(m.peer);
                out.U8(static_cast<uint8_t>(m.role));
                out.U8(m.player);
                out.Bytes(m.token);
            } else if constexpr (std::is_same_v<M, Joined> || std::is_same_v<M, PeerLeft> ||
                                 std::is_same_v<M, DropPeer>) {
                out.U32(m.peer);
            } else if constexpr (std::is_same_v<M, FromPeer> || std::is_same_v<M, ToPeer>) {
                out.U32(m.peer);
                // The inner message is already encoded, header included, and goes in unchanged.
                out.Bytes(m.message);
            } else if constexpr (std::is_same_v<M, Refused>) {
                out.U8(static_cast<uint8_t>(m.reason));
            }
            // Space, Break and Open have no body.
        },
        message);
}

}  // namespace

// Also serves as the test for a known type. Any byte may be cast, because the enum's underlying
// type is fixed as uint8_t, and a value without a case falls through to none.
std::optional<MessageClass> ClassOf(uint8_t type) {
    switch (static_cast<MessageType>(type)) {
        case MessageType::Steer:
        case MessageType::Space:
        case MessageType::Ping:
            return MessageClass::FromPeer;
        case MessageType::Pong:
        case MessageType::Seat:
            return MessageClass::ForPeer;
        case MessageType::Start:
        case MessageType::NoKey:
        case MessageType::Key:
        case MessageType::NoBreak:
        case MessageType::Break:
        case MessageType::RoundEnd:
        case MessageType::End:
        case MessageType::Lag:
            return MessageClass::Stream;
        case MessageType::Open:
        case MessageType::Opened:
        case MessageType::Join:
        case MessageType::Joined:
        case MessageType::Resume:
        case MessageType::PeerJoined:
        case MessageType::PeerLeft:
        case MessageType::FromPeer:
        case MessageType::ToPeer:
        case MessageType::DropPeer:
        case MessageType::Refused:
            return MessageClass::Control;
    }
    return std::nullopt;
}

std::optional<Message> DecodeReceived(const std::optional<std::vector<uint8_t>>& bytes) {
    if (!bytes) return std::nullopt;
    auto decoded = Decode(*bytes);
    if (auto* message = std::get_if<Message>(&decoded)) return std::move(*message);
    return std::nullopt;
}

std::string RefusalText(RefusalReason reason) {
    switch (reason) {
        case RefusalReason::NoSuchRoom:
            return "there is no such room";
        case RefusalReason::RoomFull:
            return "the room is full";
        case RefusalReason::HostGone:
            return "the host is gone";
        case RefusalReason::RelayFull:
            return "the relay is full";
        case RefusalReason::DroppedByHost:
            return "the host dropped this connection";
        default:
            // Reasons without a text of their own show their number: WrongToken gives "refused
            // (reason 3)".
            return "refused (reason " + std::to_string(static_cast<int>(reason)) + ")";
    }
}

std::optional<RoomCode> ParseRoomCode(std::string_view text) {
    // With the length settled first, the loop fills the whole array and never writes past it.
    if (text.size() != kRoomCodeChars) return std::nullopt;
    RoomCode code{};
    for (size_t i = 0; i < text.size(); ++i) {
        // The match is exact: capitals are refused, and so are the digits 0, 1, 8 and 9, which the
        // alphabet lacks.
        if (kRoomCodeAlphabet.find(text[i]) == std::string_view::npos) return std::nullopt;
        code[i] = text[i];
    }
    return code;
}

// The order of the checks decides which error is reported when several apply. The header must be
// there before its bytes are read, and the size is judged before the type, so an unknown type with
// a wrong length is reported by its length.
std::variant<MessageType, DecodeError> CheckFrame(std::span<const uint8_t> bytes) {
    if (bytes.size() < kHeaderBytes) return DecodeError::Truncated;
    const size_t bodyBytes = bytes[1] | static_cast<size_t>(bytes[2]) << 8;
    // Comes before the comparison with the bytes at hand: a lone header that announces 600 bytes
    // is TooLarge, not Truncated.
    if (bodyBytes > kMaxBodyBytes) return DecodeError::TooLarge;
    if (bytes.size() < kHeaderBytes + bodyBytes) return DecodeError::Truncated;
    if (bytes.size() > kHeaderBytes + bodyBytes) return DecodeError::BadLength;
    if (!ClassOf(bytes[0])) return DecodeError::UnknownType;
    const auto type = static_cast<MessageType>(bytes[0]);
    // The bounds are taken without a test because ClassOf has just accepted the type. This holds
    // as long as both switches list the same types.
    const BodyBounds bounds = *BoundsOf(type);
    // The frame is consistent in itself by now, but the type may still disagree: a Steer with a
    // body of 2 bytes ends here.
    if (bodyBytes < bounds.min || bodyBytes > bounds.max) return DecodeError::BadLength;
    return type;
}

std::variant<Message, DecodeError> Decode(std::span<const uint8_t> bytes) {
    const auto checked = CheckFrame(bytes);
    if (const auto* error = std::get_if<DecodeError>(&checked)) return *error;
    // Must follow the frame check, whose errors are passed on as they are. A refusal from
    // DecodeBody becomes BadValue, even where the cause is the wrong length of an inner message.
    auto message = DecodeBody(std::get<MessageType>(checked), bytes.subspan(kHeaderBytes));
    if (!message) return DecodeError::BadValue;
    return std::move(*message);
}

MessageType TypeOf(const Message& message) {
    // The type comes from the struct's own constant, so there is no second table to keep in step
    // with the variant.
    return std::visit([](const auto& m) { return std::decay_t<decltype(m)>::kType; }, message);
}

// A message without fields is just its header: Space gives 02 00 00. A Steer with direction 1
// gives 01 01 00 01.
std::vector<uint8_t> Encode(const Message& message) {
    BodyWriter out;
    EncodeBody(message, out);
    return out.Framed(TypeOf(message));
}

}  // namespace net
