#include "relay/client_frames.h"

#include <algorithm>

namespace relay {
namespace {

constexpr uint8_t kMasked = 0x80;   // the second byte's top bit
constexpr uint8_t kLength16 = 126;  // the 7-bit length that says 16 bits follow
constexpr uint8_t kLength64 = 127;  // and 64
constexpr uint64_t kMaskingKeyBytes = 4;
constexpr uint8_t kRequestEnd[] = {'\r', '\n', '\r', '\n'};

}  // namespace

bool ClientFrames::Take(std::span<const uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size() && !unmasked_;) {
        const uint8_t byte = bytes[i];
        switch (part_) {
            case Part::Request:
                // The request line and the headers, to the empty line.
                if (byte == kRequestEnd[requestEnd_])
                    ++requestEnd_;
                else
                    requestEnd_ = byte == '\r' ? 1 : 0;
                if (requestEnd_ == 4) part_ = Part::First;
                ++i;
                break;
            case Part::First:  // FIN, the reserved bits and the opcode: any is the library's
                part_ = Part::Length;
                ++i;
                break;
            case Part::Length: {
                unmasked_ = (byte & kMasked) == 0;
                const uint8_t length = byte & ~kMasked;
                lengthBytes_ = length == kLength16 ? 2 : length == kLength64 ? 8 : 0;
                length_ = lengthBytes_ == 0 ? length : 0;
                part_ = lengthBytes_ == 0 ? Part::MaskAndPayload : Part::LongLength;
                toSkip_ = kMaskingKeyBytes + length_;
                ++i;
                break;
            }
            case Part::LongLength:
                length_ = length_ << 8 | byte;
                if (--lengthBytes_ == 0) {
                    part_ = Part::MaskAndPayload;
                    // A length past what any frame holds is the library's to refuse; here it
                    // only must not wrap.
                    toSkip_ = kMaskingKeyBytes + std::min(length_, UINT64_MAX - kMaskingKeyBytes);
                }
                ++i;
                break;
            case Part::MaskAndPayload: {
                const uint64_t skipped = std::min<uint64_t>(toSkip_, bytes.size() - i);
                toSkip_ -= skipped;
                i += static_cast<size_t>(skipped);
                if (toSkip_ == 0) part_ = Part::First;
                break;
            }
        }
    }
    return !unmasked_;
}

}  // namespace relay
