#pragma once
// One connection to a relay, whatever carries it: libwebsockets in a process (relay_client.h),
// the browser's WebSocket in the page. A network game's host and followers speak to the relay
// through this.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/message_codec.h"

namespace net {

class RelayLink {
  public:
    virtual ~RelayLink() = default;
    // Sends one message (any bytes, as one binary WebSocket message), never waiting on the
    // network: it waits its turn in the link's queue. False when the connection is closed, or
    // closes now because too much waits already (the relay has stopped taking what is sent).
    bool Send(std::span<const uint8_t> bytes) {
        lastSentNs_ = NowNs();
        return SendMessage(bytes);
    }
    // The next message within `timeout`; none when the time runs out or the connection closes.
    virtual std::optional<std::vector<uint8_t>> Receive(std::chrono::milliseconds timeout) = 0;
    virtual bool Closed() const = 0;
    // Why the connection closed, in words for the person playing; only once Closed().
    virtual std::string ClosedWhy() const { return "the relay closed the connection"; }
    // Ends the connection in order and waits for that, a few seconds at most: what waits goes
    // out, then the relay closes its side; Closed() from then on. For a process about to end
    // at once; a link whose connection outlives its program has nothing to do.
    virtual void CloseInOrder() {}

    // The relay closes a connection that sent nothing for a while (60 s by default): one that
    // has sent nothing for kKeepAliveInterval sends a Ping here, which the relay (to a host)
    // or the host (to a peer) answers with a Pong.
    static constexpr std::chrono::seconds kKeepAliveInterval{20};
    void KeepAlive(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now()) {
        if (now.time_since_epoch() - std::chrono::nanoseconds(lastSentNs_.load()) >=
            kKeepAliveInterval)
            Send(Encode(Ping{++pings_}));
    }

  private:
    virtual bool SendMessage(std::span<const uint8_t> bytes) = 0;
    static int64_t NowNs() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    std::atomic<int64_t> lastSentNs_{NowNs()};
    std::atomic<uint32_t> pings_{0};
};

}  // namespace net
