/*
 * Turns a BIOS key word into the push it stands for, by scan code when it carries no character and
 * by character otherwise.
 */
#include "netplay/follower_pushes.h"

#include <cctype>

std::optional<net::Message> FollowerPush(BiosKey key) {
    // A word with both, such as '8' with scan 72, goes by its character and gives nothing.
    if (key.ch == 0) {
        switch (key.scan) {
            case 72:
                return net::Steer{1};
            case 77:
                return net::Steer{2};
            case 80:
                return net::Steer{3};
            case 75:
                return net::Steer{4};
            default:
                return std::nullopt;
        }
    }
    switch (std::tolower(key.ch)) {
        case 'w':
            return net::Steer{1};
        case 'd':
            return net::Steer{2};
        case 's':
            return net::Steer{3};
        case 'a':
            return net::Steer{4};
        case ' ':
            return net::Space{};
        default:
            return std::nullopt;
    }
}
