#pragma once
// A peer's pings to the host (NETWORK.md, Lag): one every kPingEvery, each carrying the round
// trip the last one took, measured from the Pong that answers it. Pure: the caller gives the
// times. Its nonces have the top bit set, so a keep-alive's Ping (RelayLink::KeepAlive, whose
// nonces count from 1) and its Pong never pass for one of these.

#include <chrono>
#include <cstdint>
#include <optional>

#include "net/messages.h"

namespace net {

class PingClock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::milliseconds kPingEvery{2000};
    static constexpr uint32_t kFirstNonce = 0x80000000u;

    // The Ping to send at `now`, when one is due (the first at once).
    std::optional<Ping> Due(TimePoint now);
    // A Pong heard at `now`: the round trip, when it answers the last Ping sent.
    void Answered(const Pong& pong, TimePoint now);
    // The round trip the last answered Ping took; none before any.
    std::optional<uint16_t> RoundTripMs() const { return KnownLagMs(lagMs_); }

  private:
    std::optional<TimePoint> next_;
    std::optional<TimePoint> sent_;  // the last Ping's, until its Pong
    uint32_t nonce_ = kFirstNonce - 1;
    uint16_t lagMs_ = kLagUnknownMs;
};

}  // namespace net
