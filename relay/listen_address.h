#pragma once
// The address kxrelay is told to listen on, checked before the server binds it: a name
// resolved to its first address, and an address this machine has.

#include <string>

#include "host/expected.h"

namespace relay {

struct ListenAddress {
    std::string numeric;  // 127.0.0.1, ::1
    bool ipv6 = false;
};

// `address` is an IPv4 or IPv6 address (without brackets) or a name; the failure says why it
// cannot be listened on.
Expected<ListenAddress> CheckListenAddress(const std::string& address);

}  // namespace relay
