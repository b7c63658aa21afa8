// Network play's codec on any bytes, as a hostile peer or relay may send them: it reads
// nothing out of bounds, it refuses exactly what the frame check refuses (or a bad value), and
// what it decodes encodes as the very same bytes, the messages inside an envelope too.

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

#include "net/message_codec.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void CheckOne(std::span<const uint8_t> bytes) {
    const auto frame = net::CheckFrame(bytes);
    const auto decoded = net::Decode(bytes);
    if (const auto* error = std::get_if<net::DecodeError>(&frame)) {
        fuzz::Check(std::holds_alternative<net::DecodeError>(decoded) &&
                        std::get<net::DecodeError>(decoded) == *error,
                    "a frame the check refuses is refused for the same reason");
        return;
    }
    const auto* message = std::get_if<net::Message>(&decoded);
    if (!message) {
        fuzz::Check(std::get<net::DecodeError>(decoded) == net::DecodeError::BadValue,
                    "a frame that checks is refused only for a bad value");
        return;
    }
    fuzz::Check(net::TypeOf(*message) == std::get<net::MessageType>(frame),
                "the message is of the type its header names");
    const std::vector<uint8_t> again = net::Encode(*message);
    fuzz::Check(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()),
                "a decoded message encodes as the bytes it came from");
    if (const auto* from = std::get_if<net::FromPeer>(message)) CheckOne(from->message);
    if (const auto* to = std::get_if<net::ToPeer>(message)) CheckOne(to->message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckOne({data, size});
    return 0;
}
