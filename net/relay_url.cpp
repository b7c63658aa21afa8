#include "net/relay_url.h"

#include "net/host_port.h"

namespace {

struct Parsed {
    RelayAddress relay;
    // Views the text given to ParseUrl, so it must not outlive that text.
    std::string_view path;  // what follows the authority's '/', if any
};

std::optional<Parsed> ParseUrl(std::string_view text) {
    Parsed parsed;
    int defaultPort = 80;
    if (text.starts_with("ws://")) {
        text.remove_prefix(5);
    } else if (text.starts_with("wss://")) {
        text.remove_prefix(6);
        parsed.relay.tls = true;
        defaultPort = 443;
    } else {
        return std::nullopt;
    }
    const size_t slash = text.find('/');
    const std::optional<HostPort> authority = ParseHostPort(text.substr(0, slash), 1, defaultPort);
    if (!authority) return std::nullopt;
    parsed.relay.host = authority->host;
    parsed.relay.port = authority->port;
    if (slash != std::string_view::npos) parsed.path = text.substr(slash + 1);
    return parsed;
}

}  // namespace

std::optional<RelayAddress> ParseRelayUrl(std::string_view text) {
    const std::optional<Parsed> parsed = ParseUrl(text);
    if (!parsed || !parsed->path.empty()) return std::nullopt;
    return parsed->relay;
}

std::optional<RoomAddress> ParseRoomUrl(std::string_view text) {
    const std::optional<Parsed> parsed = ParseUrl(text);
    if (!parsed) return std::nullopt;
    const std::optional<net::RoomCode> code = net::ParseRoomCode(parsed->path);
    if (!code) return std::nullopt;
    return RoomAddress{parsed->relay, *code};
}

std::string RelayUrl(const RelayAddress& relay) {
    return std::string(relay.tls ? "wss://" : "ws://") + HostPortText(relay.host, relay.port);
}
