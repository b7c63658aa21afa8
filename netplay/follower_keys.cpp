/*
 * Turns a key's place into the message sent for it. An arrow and its letter share a case, so
 * ArrowUp and KeyW both give Steer 1; unlisted keys give none.
 */
#include "netplay/follower_keys.h"

std::optional<net::Message> FollowerPush(HidUsage usage) {
    switch (usage) {
        case HidUsage::ArrowUp:
        case HidUsage::KeyW:
            return net::Steer{1};
        case HidUsage::ArrowRight:
        case HidUsage::KeyD:
            return net::Steer{2};
        case HidUsage::ArrowDown:
        case HidUsage::KeyS:
            return net::Steer{3};
        case HidUsage::ArrowLeft:
        case HidUsage::KeyA:
            return net::Steer{4};
        case HidUsage::Space:
            return net::Space{};
        default:
            return std::nullopt;
    }
}
