/*
 * Due numbers and stamps a Ping, Answered times the Pong of the latest one only, and the next Ping
 * carries the result.
 */
#include "net/ping_clock.h"

#include <algorithm>

namespace net {

std::optional<Ping> PingClock::Due(TimePoint now) {
    if (next_ && now < *next_) return std::nullopt;
    // Counted from this call, not from the missed due time, so a late call brings no burst.
    next_ = now + kPingEvery;
    sent_ = now;
    return Ping{++nonce_, lagMs_};
}

void PingClock::Answered(const Pong& pong, TimePoint now) {
    if (!sent_ || pong.nonce != nonce_) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - *sent_).count();
    // kLagUnknownMs and beyond: "that much or more".
    lagMs_ = static_cast<uint16_t>(std::clamp<int64_t>(ms, 0, kLagUnknownMs));
    sent_.reset();
}

}  // namespace net
