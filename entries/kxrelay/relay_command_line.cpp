#include "entries/kxrelay/relay_command_line.h"

#include <charconv>
#include <optional>

namespace {

// A whole decimal number in min..max.
template <typename Number>
std::optional<Number> ParseNumber(const std::string& text, Number min, Number max) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

}  // namespace

const char* const kRelayUsage =
    "usage: kxrelay [--listen ADDRESS:PORT] [--cert FILE --key FILE] [--allow-origin ORIGIN]...\n"
    "               [--max-peers N] [--max-rooms N] [--max-stream-bytes N] [--max-bytes N]\n"
    "               [--max-connections-per-address N] [--max-rooms-per-address N]\n"
    "               [--max-peers-per-address N] [--opens-per-second N]\n"
    "               [--idle-seconds N] [--host-grace-seconds N]\n"
    "Routes network play's messages between each room's host and its peers.\n"
    "  --listen ADDRESS:PORT    where to listen (127.0.0.1:7777; port 0: any free one)\n"
    "  --cert FILE --key FILE   serve wss:// with this PEM certificate chain and key\n"
    "  --allow-origin ORIGIN    a web page's origin that may connect, such as\n"
    "                           https://example.org (repeatable; none by default)\n"
    "  --max-peers N            followers and pads in one room (16)\n"
    "  --max-rooms N            rooms at once (1000)\n"
    "  --max-stream-bytes N     of one room's stream, kept for late joiners (33554432)\n"
    "  --max-bytes N            every message the relay holds (268435456)\n"
    "  --max-connections-per-address N   connections from one address (64)\n"
    "  --max-rooms-per-address N         rooms one address opened, still open (8)\n"
    "  --max-peers-per-address N         peers from one address in one room (8)\n"
    "  --opens-per-second N     rooms one address may open a second, after 10 (2)\n"
    "  --idle-seconds N         close a connection silent that long (60)\n"
    "  --host-grace-seconds N   keep a room that long for its host to come back (30)\n";

std::variant<relay::RelayOptions, RelayHelp, std::string> ParseRelayCommandLine(
    const std::vector<std::string>& args) {
    relay::RelayOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--help") return RelayHelp{};
        if (i + 1 >= args.size()) return option + " needs a value";
        const std::string& value = args[++i];
        auto count = [&](auto& field, auto min, auto max) -> bool {
            const auto n = ParseNumber(value, min, max);
            if (n) field = *n;
            return n.has_value();
        };
        bool ok = true;
        if (option == "--listen") {
            const size_t colon = value.rfind(':');
            const auto port = colon == std::string::npos
                                  ? std::nullopt
                                  : ParseNumber(value.substr(colon + 1), 0, 65535);
            ok = port && colon > 0;
            if (ok) {
                options.address = value.substr(0, colon);
                options.port = *port;
            }
        } else if (option == "--cert") {
            options.certPath = value;
        } else if (option == "--key") {
            options.keyPath = value;
        } else if (option == "--allow-origin") {
            options.allowedOrigins.push_back(value);
        } else if (option == "--max-peers") {
            ok = count(options.limits.maxPeersPerRoom, size_t{1}, size_t{1000});
        } else if (option == "--max-rooms") {
            ok = count(options.limits.maxRooms, size_t{1}, size_t{1000000});
        } else if (option == "--max-stream-bytes") {
            ok = count(options.limits.maxStreamBytes, size_t{net::kMaxMessageBytes},
                       size_t{1} << 32);
        } else if (option == "--max-bytes") {
            ok = count(options.limits.maxBytes, size_t{1} << 16, size_t{1} << 40);
        } else if (option == "--max-connections-per-address") {
            ok = count(options.limits.maxConnectionsPerAddress, size_t{1}, size_t{1000000});
        } else if (option == "--max-rooms-per-address") {
            ok = count(options.limits.maxRoomsPerAddress, size_t{1}, size_t{1000000});
        } else if (option == "--max-peers-per-address") {
            ok = count(options.limits.maxPeersPerAddress, size_t{1}, size_t{1000});
        } else if (option == "--opens-per-second") {
            ok = count(options.limits.opensPerSecond, size_t{1}, size_t{1000000});
        } else if (option == "--idle-seconds" || option == "--host-grace-seconds") {
            long long seconds = 0;
            ok = count(seconds, 1LL, 86400LL);
            (option == "--idle-seconds" ? options.idle : options.limits.hostGrace) =
                std::chrono::seconds(seconds);
        } else {
            return "unknown option " + option;
        }
        if (!ok) return "bad value for " + option + ": " + value;
    }
    if (options.certPath.has_value() != options.keyPath.has_value())
        return "--cert and --key go together";
    return options;
}
