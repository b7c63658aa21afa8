#pragma once
// What a client sends a WebSocket server, read as it comes, in pieces of any size: its HTTP
// request (up to the empty line), then frames, each a header and its payload. Pure: it only
// tells whether every frame so far was masked, as RFC 6455 (5.1) has a client mask each one and
// a server close the connection at one that is not.

#include <cstdint>
#include <span>

namespace relay {

class ClientFrames {
  public:
    // Takes the next bytes the client sent. False from the first frame that is not masked on.
    bool Take(std::span<const uint8_t> bytes);

  private:
    enum class Part : uint8_t { Request, First, Length, LongLength, MaskAndPayload };
    Part part_ = Part::Request;
    uint8_t requestEnd_ = 0;   // of "\r\n\r\n", the bytes seen last
    uint8_t lengthBytes_ = 0;  // of a 16- or 64-bit length, the bytes still to come
    uint64_t length_ = 0;      // the payload's length, as far as read
    uint64_t toSkip_ = 0;      // of the masking key and the payload, the bytes still to come
    bool unmasked_ = false;
};

}  // namespace relay
