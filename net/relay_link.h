#pragma once
// One connection to a relay, whatever carries it: libwebsockets in a process (relay_client.h),
// the browser's WebSocket in the page. A network game's host speaks to the relay through this.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace net {

class RelayLink {
  public:
    virtual ~RelayLink() = default;
    // Sends one message (any bytes, as one binary WebSocket message); false when the
    // connection is closed.
    virtual bool Send(std::span<const uint8_t> bytes) = 0;
    // The next message within `timeout`; none when the time runs out or the connection closes.
    virtual std::optional<std::vector<uint8_t>> Receive(std::chrono::milliseconds timeout) = 0;
    virtual bool Closed() const = 0;
};

}  // namespace net
