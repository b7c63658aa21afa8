#pragma once
// What a network game's follower's own keys push for its player at the host, as a pad's
// buttons do. Pure logic over plain values.

#include <optional>

#include "pc/keyboard/hid_usage.h"

// A follower's arrow keys and w d s a (by their places, in any layout) and Space: a direction
// 1..4 (up, right, down, left), or 0 for Space; none for any other key.
std::optional<int> FollowersPush(HidUsage usage);
