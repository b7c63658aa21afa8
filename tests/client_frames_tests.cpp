// A client's bytes as a WebSocket server reads them: the HTTP request, then frames whose
// headers tell whether the client masked each, in pieces of any size.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "relay/client_frames.h"

namespace {

using relay::ClientFrames;
using Bytes = std::vector<uint8_t>;

const std::string kRequest = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n\r\n";

// A client's frame with `length` payload bytes, masked or not; its length in the header's 7
// bits, or in 16 or 64 more.
Bytes Frame(uint64_t length, bool masked, int lengthBits = 7) {
    const uint8_t mask = masked ? 0x80 : 0;
    Bytes frame{0x82};
    if (lengthBits == 7) {
        frame.push_back(static_cast<uint8_t>(mask | length));
    } else {
        frame.push_back(static_cast<uint8_t>(mask | (lengthBits == 16 ? 126 : 127)));
        for (int shift = lengthBits - 8; shift >= 0; shift -= 8)
            frame.push_back(static_cast<uint8_t>(length >> shift));
    }
    if (masked) frame.insert(frame.end(), {0, 0, 0, 0});  // an all-zero key is a key too
    frame.insert(frame.end(), length, 0x81);              // payload bytes that look like headers
    return frame;
}

Bytes Join(const std::vector<Bytes>& parts) {
    Bytes all(kRequest.begin(), kRequest.end());
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Whether every frame of `stream` was masked, read in pieces of `piece` bytes.
bool AllMasked(const Bytes& stream, size_t piece) {
    ClientFrames frames;
    bool masked = true;
    for (size_t at = 0; at < stream.size(); at += piece)
        masked = frames.Take(std::span(stream).subspan(at, std::min(piece, stream.size() - at)));
    return masked;
}

TEST(ClientFrames, TellsAFrameThatIsNotMaskedWhereverItComes) {
    struct Case {
        const char* what;
        Bytes stream;
        bool masked;
    };
    const Case cases[] = {
        {"the request alone", Join({}), true},
        {"masked frames, empty, short, 16- and 64-bit lengths",
         Join({Frame(0, true), Frame(5, true), Frame(300, true, 16), Frame(70000, true, 64)}),
         true},
        {"an unmasked frame", Join({Frame(3, false)}), false},
        {"an empty unmasked frame", Join({Frame(0, false)}), false},
        {"an unmasked frame after masked ones of every length",
         Join({Frame(0, true), Frame(300, true, 16), Frame(70000, true, 64), Frame(1, false)}),
         false},
        {"an unmasked 16-bit length", Join({Frame(200, false, 16)}), false},
        {"a request that ends its lines with \\r\\r\\n, then an unmasked frame",
         [] {
             Bytes stream = Join({Frame(2, false)});
             stream.insert(stream.begin() + 14, '\r');
             return stream;
         }(),
         false},
    };
    for (const Case& c : cases)
        for (size_t piece : {size_t{1}, size_t{3}, size_t{4096}}) {
            SCOPED_TRACE(std::string(c.what) + ", in pieces of " + std::to_string(piece));
            EXPECT_EQ(AllMasked(c.stream, piece), c.masked);
        }
}

// Once a frame was not masked, nothing that follows makes the connection good again.
TEST(ClientFrames, StaysRefusedAfterAnUnmaskedFrame) {
    ClientFrames frames;
    EXPECT_FALSE(frames.Take(Join({Frame(1, false)})));
    EXPECT_FALSE(frames.Take(Frame(1, true)));
}

}  // namespace
