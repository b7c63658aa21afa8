#pragma once
// What a network game's follower's own keyboard and pads send to the host: its player's
// steering and Space, as a phone pad sends them. Its arrow keys and w d s a steer (up, right,
// down, left), Space is Space; every other key sends nothing. The follower's pads press the
// arrow keys (kFollowerPadKeys), so they steer as its arrows do. Pure logic over plain values.

#include <optional>

#include "net/messages.h"
#include "pc/keyboard/keyboard.h"
#include "pc/keyboard/steering_keys.h"

// The message a key word of the follower's own gives, if any.
std::optional<net::Message> FollowerPush(BiosKey key);

// Every player's keys as the arrows' scan codes, which PadKeyWord gives as the arrow keys.
inline constexpr SteeringKeys kFollowerPadKeys = [] {
    SteeringKeys keys{};
    for (auto& player : keys) player = {0, 72, 77, 80, 75};
    return keys;
}();
