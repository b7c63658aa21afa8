#pragma once
// A connection to a relay over the page's WebSocket, which the page's JavaScript holds (the
// page machine's contract names it). The page's thread sends at once; another thread's
// messages wait in order for the page's thread, which is asked to send them as soon as the
// first is there (a call queued to it, which runs even while the page is hidden and draws no
// frames). What the relay sent is handed in on the page's thread (Heard) and taken there
// only, never waited for. Built for the page alone.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "net/relay_link.h"

namespace net {

class PageRelayLink final : public RelayLink {
  public:
    // What sends one message on the page's WebSocket, on the page's thread.
    using PageSend = void (*)(std::span<const uint8_t> bytes);
    explicit PageRelayLink(PageSend send) : send_(send) {}

    // What the relay sent so far, on the page's thread: `timeout` is not waited.
    std::optional<std::vector<uint8_t>> Receive(std::chrono::milliseconds timeout) override;
    bool Closed() const override { return closed_; }

    // On the page's thread: a message from the relay, and the connection's end.
    void Heard(std::span<const uint8_t> bytes) { inbox_.emplace_back(bytes.begin(), bytes.end()); }
    void Close() { closed_ = true; }

  private:
    bool SendMessage(std::span<const uint8_t> bytes) override;
    static void SendWaiting(PageRelayLink* link);

    const PageSend send_;
    std::atomic<bool> closed_{false};
    std::mutex mutex_;
    std::deque<std::vector<uint8_t>> outbox_;  // from other threads
    std::deque<std::vector<uint8_t>> inbox_;   // the page thread's only
};

}  // namespace net
