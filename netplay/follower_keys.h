#pragma once
// What a network game's follower's own keys and pads push for its player at the host, as a
// phone pad's buttons do. The keys count by their places, whatever the layout: the arrows, the
// four keys where a US keyboard has W A S D (up, left, down, right; Z Q S D on AZERTY, W A S D
// on QWERTZ) and Space, as games steer; every other key pushes nothing. The pads press the
// arrows and Space. Pure logic over plain values.

#include <array>
#include <optional>

#include "net/messages.h"
#include "pc/keyboard/hid_usage.h"

// The push of a follower's own key, by its place: Steer 1..4 (up, right, down, left) or Space;
// none for any other key.
std::optional<net::Message> FollowerPush(HidUsage usage);

// The key a follower's game pad presses for a push (pad_players.h): Space for 0, the arrow of
// each direction 1..4.
inline constexpr std::array<HidUsage, 5> kFollowerPadKeys = {
    HidUsage::Space, HidUsage::ArrowUp, HidUsage::ArrowRight, HidUsage::ArrowDown,
    HidUsage::ArrowLeft};
