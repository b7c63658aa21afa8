/*
 * Gives each of the four named reasons a fixed phrase and any other value its number.
 */
#include "net/refusal_text.h"

namespace net {

std::string RefusalText(RefusalReason reason) {
    switch (reason) {
        case RefusalReason::NoSuchRoom:
            return "there is no such room";
        case RefusalReason::RoomFull:
            return "the room is full";
        case RefusalReason::HostGone:
            return "the host is gone";
        case RefusalReason::RelayFull:
            return "the relay is full";
        // The number keeps reasons that have no phrase apart.
        default:
            return "refused (reason " + std::to_string(static_cast<int>(reason)) + ")";
    }
}

}  // namespace net
