#include "netplay/follower_link.h"

#include "net/message_codec.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long a wait for the stream's Start listens at a time before it looks at the time.
constexpr std::chrono::milliseconds kJoinListen = 100ms;

void Send(net::RelayLink& link, const std::optional<net::Message>& message) {
    // A message that cannot go: the link is closed, which its next receive finds.
    if (message) link.Send(net::Encode(*message));
}

// What the link gave within `wait`, heard; false when nothing came.
bool HearOne(NetworkFollower& follower, net::RelayLink& link, std::chrono::milliseconds wait) {
    const auto bytes = link.Receive(wait);
    if (bytes) {
        follower.Heard(*bytes, Clock::now());
    } else if (link.Closed()) {
        follower.Closed();
    }
    return bytes.has_value();
}

}  // namespace

Expected<void> JoinOver(NetworkFollower& follower, net::RelayLink& link) {
    using Phase = NetworkFollower::Phase;
    Send(link, follower.Join(Clock::now()));
    // One message at a time: the program starts at the stream's Start, however much follows.
    while (follower.State() == Phase::Asking || follower.State() == Phase::InRoom) {
        Send(link, follower.Due(Clock::now()));
        HearOne(follower, link, kJoinListen);
    }
    if (follower.State() == Phase::Cut) return Failure{follower.WhyCut()};
    return {};
}

void PumpOver(NetworkFollower& follower, net::RelayLink& link, std::chrono::milliseconds wait) {
    Send(link, follower.Due(Clock::now()));
    bool heard = HearOne(follower, link, wait);
    while (heard) heard = HearOne(follower, link, 0ms);
}

void PressOver(NetworkFollower& follower, net::RelayLink& link, HidUsage usage) {
    Send(link, follower.Pressed(usage));
}
