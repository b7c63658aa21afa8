// The pad page's messages through network play's one codec: the page asks for the bytes of
// its Join, Steer, Space and Ping (with its last round trip), and hands each message it hears to
// kx_pad_heard. Every buffer is the page's, kMaxMessageBytes long.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "net/message_codec.h"

namespace {

int Written(const net::Message& message, uint8_t* out) {
    const auto bytes = net::Encode(message);
    std::copy(bytes.begin(), bytes.end(), out);
    return static_cast<int>(bytes.size());
}

// What kx_pad_heard found in a message, its value written to *value.
enum class PadHeard : int {
    Bad = -1,     // no message the codec decodes
    Other = 0,    // one the pad has nothing to do with (Joined)
    Seat = 1,     // the player number the pad steers
    Refused = 2,  // the relay's reason
    Pong = 3,     // the nonce of the ping answered
};

}  // namespace

extern "C" {

// The room-code text's Join as a pad asking for any player, or 0 when it is no room code.
int kx_pad_join(const char* code, uint8_t* out) {
    const auto room = net::ParseRoomCode(code);
    if (!room) return 0;
    return Written(net::Join{.code = *room, .role = net::Role::Pad}, out);
}

// A Steer of `direction` (1 up, 2 right, 3 down, 4 left), or Space for 0.
int kx_pad_push(int direction, uint8_t* out) {
    if (direction == 0) return Written(net::Space{}, out);
    if (direction < 1 || direction > 4) return 0;
    return Written(net::Steer{.direction = static_cast<uint8_t>(direction)}, out);
}

// A Ping with the round trip the pad measured last (kLagUnknownMs: none yet, or that much).
int kx_pad_ping(uint32_t nonce, int lagMs, uint8_t* out) {
    const int bounded = std::clamp(lagMs, 0, static_cast<int>(net::kLagUnknownMs));
    return Written(net::Ping{.nonce = nonce, .lagMs = static_cast<uint16_t>(bounded)}, out);
}

// Unknown lag, as kx_pad_ping takes it.
int kx_pad_lag_unknown() { return net::kLagUnknownMs; }

int kx_pad_heard(const uint8_t* bytes, int size, int* value) {
    const auto decoded = net::Decode(std::span(bytes, static_cast<size_t>(size)));
    const auto* message = std::get_if<net::Message>(&decoded);
    if (!message) return static_cast<int>(PadHeard::Bad);
    if (const auto* seat = std::get_if<net::Seat>(message)) {
        *value = seat->player;
        return static_cast<int>(PadHeard::Seat);
    }
    if (const auto* pong = std::get_if<net::Pong>(message)) {
        *value = static_cast<int>(pong->nonce);
        return static_cast<int>(PadHeard::Pong);
    }
    if (const auto* refused = std::get_if<net::Refused>(message)) {
        *value = static_cast<int>(refused->reason);
        return static_cast<int>(PadHeard::Refused);
    }
    return static_cast<int>(PadHeard::Other);
}

int kx_pad_message_bytes() { return static_cast<int>(net::kMaxMessageBytes); }

}  // extern "C"
