#pragma once
// The one codec of network play's messages: bytes to messages and back, with nothing else in
// sight. A message decodes only whole and valid: its type known, its length the one its type
// allows, every field in its range. Anything else is an error, never a partly read message.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "net/messages.h"

namespace net {

enum class DecodeError {
    Truncated,    // fewer bytes than the header, or than the header says
    TooLarge,     // a body beyond kMaxBodyBytes
    UnknownType,  // a type byte that is no MessageType
    BadLength,    // a body length the type does not allow, or bytes after the message
    BadValue,     // a field out of its range
};

// What one message's bytes say, checked as far as the relay needs to route it: the header,
// a known type and a body length that type allows. The body itself is not read.
std::variant<MessageType, DecodeError> CheckFrame(std::span<const uint8_t> bytes);

// Exactly one message that fills `bytes`, or why not.
std::variant<Message, DecodeError> Decode(std::span<const uint8_t> bytes);

// The message `bytes` hold, or none when they hold no valid one (nor any bytes at all).
inline std::optional<Message> DecodeOrNone(const std::optional<std::vector<uint8_t>>& bytes) {
    if (!bytes) return std::nullopt;
    auto decoded = Decode(*bytes);
    if (auto* message = std::get_if<Message>(&decoded)) return std::move(*message);
    return std::nullopt;
}

// The bytes of a message, which must hold values in their ranges (a direction 1..4, a room
// code of the alphabet, an inner message of the right class): what Decode gives always does.
std::vector<uint8_t> Encode(const Message& message);

// The type a message of the variant is sent as.
MessageType TypeOf(const Message& message);

}  // namespace net
