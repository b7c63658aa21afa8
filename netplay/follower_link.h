#pragma once
// A NetworkFollower pumped over a RelayLink on the caller's thread: what the link receives
// goes to the follower, what the follower gives goes out. kxsim's follower and the window's
// pump theirs so; the page hands its follower what its WebSocket hears as it comes.

#include <chrono>

#include "host/expected.h"
#include "net/relay_link.h"
#include "netplay/network_follower.h"

// Sends the follower's Join and pumps the link until the host's stream has begun; or why the
// follower gave up, as it tells it (WhyCut). A link that could not be made is the caller's to
// tell the follower (Closed).
Expected<void> JoinOver(NetworkFollower& follower, net::RelayLink& link);

// Pumps the link once: a ping due sent, and what came within `wait` (and all that came with
// it) heard; a link found closed closes the follower.
void PumpOver(NetworkFollower& follower, net::RelayLink& link, std::chrono::milliseconds wait);

// A key of the follower's own pressed at `usage`: its push sent, if it gives one.
void PressOver(NetworkFollower& follower, net::RelayLink& link, HidUsage usage);
