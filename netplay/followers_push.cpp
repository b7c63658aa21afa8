/*
 * Gives a push as a plain number. Space is 0, a value like the directions, so a caller tests the
 * optional for presence, not the number for nonzero.
 */
#include "netplay/followers_push.h"

std::optional<int> FollowersPush(HidUsage usage) {
    switch (usage) {
        case HidUsage::ArrowUp:
        case HidUsage::KeyW:
            return 1;
        case HidUsage::ArrowRight:
        case HidUsage::KeyD:
            return 2;
        case HidUsage::ArrowDown:
        case HidUsage::KeyS:
            return 3;
        case HidUsage::ArrowLeft:
        case HidUsage::KeyA:
            return 4;
        case HidUsage::Space:
            return 0;
        default:
            return std::nullopt;
    }
}
