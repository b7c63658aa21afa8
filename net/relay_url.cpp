/*
 * Splits a relay URL by hand into scheme, authority and path, and builds one from its parts.
 * Parsing gives none at the first part that does not fit, and writes the code only after all other
 * parts have passed.
 */
#include "net/relay_url.h"

#include "net/messages.h"

namespace {

std::optional<int> ParsePort(std::string_view text) {
    // At most five digits, so the value stays at 99999 or below and cannot overflow.
    if (text.empty() || text.size() > 5) return {};
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return {};
        value = value * 10 + (c - '0');
    }
    if (value == 0 || value > 65535) return {};
    return value;
}

}  // namespace

std::optional<RelayAddress> ParseRelayUrl(std::string_view text, bool withCode, std::string& code) {
    RelayAddress address;
    if (text.starts_with("ws://")) {
        text.remove_prefix(5);
        address.port = 80;
    } else if (text.starts_with("wss://")) {
        text.remove_prefix(6);
        address.port = 443;
        address.tls = true;
    } else {
        return {};
    }
    const size_t slash = text.find('/');
    std::string_view authority = text.substr(0, slash);
    // A URL with no slash and one that ends in its slash both leave an empty path.
    std::string_view path = slash == std::string_view::npos ? "" : text.substr(slash + 1);
    // A colon with nothing after it is refused; it does not fall back to the default port.
    if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        const std::optional<int> port = ParsePort(authority.substr(colon + 1));
        if (!port) return {};
        address.port = *port;
        authority = authority.substr(0, colon);
    }
    if (authority.empty()) return {};
    address.host = authority;
    if (withCode) {
        if (!net::ParseRoomCode(path)) return {};
        code = path;
    } else if (!path.empty()) {
        return {};
    }
    return address;
}

std::string RelayUrl(const RelayAddress& relay) {
    return std::string(relay.tls ? "wss://" : "ws://") + relay.host + ":" +
           std::to_string(relay.port);
}
