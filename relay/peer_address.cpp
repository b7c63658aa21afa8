/*
 * Turns a socket address, or an address written as text, into one string to show and one to count
 * under. The text form only parses into a sockaddr_storage and hands it to the socket form, so
 * both give the same key for the same address.
 */
#include "relay/peer_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace relay {

PeerAddress PeerAddressOf(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        return {text, text};
    }
    if (address.ss_family != AF_INET6) return {"unknown", "unknown"};
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    if (IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) {
        in_addr v4{};
        std::memcpy(&v4, in6.sin6_addr.s6_addr + 12, sizeof v4);
        inet_ntop(AF_INET, &v4, text, sizeof text);
        return {text, text};
    }
    inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
    in6_addr prefix = in6.sin6_addr;
    // Clears the low 64 bits: 2001:db8:0:1::7 and 2001:db8:0:1::8 share the key 2001:db8:0:1::/64.
    std::memset(prefix.s6_addr + 8, 0, 8);
    char key[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &prefix, key, sizeof key);
    return {text, std::string(key) + "/64"};
}

std::optional<PeerAddress> PeerAddressOf(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    const std::string address(text.substr(first, text.find_last_not_of(' ') + 1 - first));
    sockaddr_storage storage{};
    auto& in = reinterpret_cast<sockaddr_in&>(storage);
    auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
    if (inet_pton(AF_INET, address.c_str(), &in.sin_addr) == 1)
        storage.ss_family = AF_INET;
    else if (inet_pton(AF_INET6, address.c_str(), &in6.sin6_addr) == 1)
        storage.ss_family = AF_INET6;
    else
        return std::nullopt;
    return PeerAddressOf(storage);
}

}  // namespace relay
