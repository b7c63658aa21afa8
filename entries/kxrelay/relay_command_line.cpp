/*
 * Turns the relay's arguments into a RelayCommandLine in one pass from left to right. Each option
 * but --help takes the argument after it as its value, which is range-checked and written over the
 * default already in the options. The first bad value or unknown option ends the pass with a
 * message, and the one rule that spans two options is checked after the loop.
 */
#include "entries/kxrelay/relay_command_line.h"

#include <optional>

#include "host/decimal_number.h"
#include "net/host_port.h"
#include "relay/peer_address.h"

// The defaults in brackets are plain text, not read from RelayOptions, so a default changed there
// has to be changed here as well.
const char* const kRelayUsage =
    "usage: kxrelay [--listen ADDRESS:PORT] [--cert FILE --key FILE] [--allow-origin ORIGIN]...\n"
    "               [--proxy ADDRESS]\n"
    "               [--max-peers N] [--max-rooms N] [--max-stream-bytes N] [--max-bytes N]\n"
    "               [--max-connections-per-address N] [--max-rooms-per-address N]\n"
    "               [--max-peers-per-address N] [--opens-per-second N]\n"
    "               [--idle-seconds N] [--host-grace-seconds N]\n"
    "Routes network play's messages between each room's host and its peers.\n"
    "  --listen ADDRESS:PORT    where to listen (127.0.0.1:7777; port 0: any free one;\n"
    "                           an IPv6 address in brackets: [::1]:7777)\n"
    "  --cert FILE --key FILE   serve wss:// with this PEM certificate chain and key\n"
    "  --allow-origin ORIGIN    a web page's origin that may connect, such as\n"
    "                           https://example.org (repeatable; none by default)\n"
    "  --proxy ADDRESS          a reverse proxy (such as 127.0.0.1): count its connections\n"
    "                           by the client its X-Forwarded-For header names\n"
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

namespace {

// Starts from a fresh line, so the options read before the mistake are dropped and the caller gets
// only the message.
RelayCommandLine Mistake(std::string what) {
    RelayCommandLine line;
    line.action = RelayCommandLine::Action::Mistake;
    line.mistake = std::move(what);
    return line;
}

// Sets `field` to the number `value` spells if it is in min..max.
template <typename Field>
bool Count(std::string_view value, Field& field, uint64_t min, uint64_t max) {
    // On a bad value the field keeps what it had. The cast comes after the range check, so each
    // caller must pass a max that fits its field's type.
    const std::optional<uint64_t> number = ParseDecimal(value, min, max);
    if (number) field = static_cast<Field>(*number);
    return number.has_value();
}

// Sets `field` to the seconds `value` spells, 1 to a day.
template <typename Field>
bool Seconds(std::string_view value, Field& field) {
    // Goes through a plain 64-bit number because Count casts to an arithmetic field, while the
    // target here is a duration. 86400 is 24 * 3600.
    uint64_t seconds = 0;
    if (!Count(value, seconds, 1, 86400)) return false;
    field = std::chrono::seconds(seconds);
    return true;
}

}  // namespace

RelayCommandLine ParseRelayCommandLine(const std::vector<std::string_view>& args) {
    RelayCommandLine line;
    relay::RelayOptions& options = line.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string option(args[i]);
        // Tested before a value is asked for, since --help has none. It returns at once, so
        // mistakes to its right are never seen, while one to its left has already been returned.
        if (option == "--help") {
            line.action = RelayCommandLine::Action::Help;
            return line;
        }
        if (i + 1 >= args.size()) return Mistake(option + " needs a value");
        // Steps onto the value, and the loop's own increment then steps past it. The value is
        // taken as it stands, even when it looks like an option: "--cert --help" names a
        // certificate file called "--help".
        const std::string_view value = args[++i];
        // Stays true for the options whose text is stored unchecked; the others set it, and the
        // single test after the chain reports the failure.
        bool ok = true;
        if (option == "--listen") {
            const std::optional<HostPort> listen = ParseHostPort(value, 0);
            ok = listen.has_value();
            if (ok) {
                options.address = listen->host;
                options.port = listen->port;
            }
        } else if (option == "--cert") {
            options.certPath = value;
        } else if (option == "--key") {
            options.keyPath = value;
        } else if (option == "--allow-origin") {
            // The one option that adds up when repeated; for the others a later value replaces the
            // earlier one.
            options.allowedOrigins.emplace_back(value);
        } else if (option == "--proxy") {
            const auto proxy = relay::PeerAddressOf(value);
            ok = proxy.has_value();
            // Keeps the text of the parsed address rather than the argument's own spelling.
            if (ok) options.proxy = proxy->text;
        } else if (option == "--max-peers") {
            ok = Count(value, options.limits.maxPeersPerRoom, 1, 1000);
        } else if (option == "--max-rooms") {
            ok = Count(value, options.limits.maxRooms, 1, 1000000);
        } else if (option == "--max-stream-bytes") {
            // The floor is the size of the largest message, so a room's stream limit can't be set
            // below a single message. The ceiling, 4294967296, needs the 64-bit operand: the shift
            // would overflow a 32-bit one.
            ok = Count(value, options.limits.maxStreamBytes, net::kMaxMessageBytes,
                       uint64_t{1} << 32);
        } else if (option == "--max-bytes") {
            // From 65536 bytes up to 2^40.
            ok = Count(value, options.limits.maxBytes, uint64_t{1} << 16, uint64_t{1} << 40);
        } else if (option == "--max-connections-per-address") {
            ok = Count(value, options.limits.maxConnectionsPerAddress, 1, 1000000);
        } else if (option == "--max-rooms-per-address") {
            ok = Count(value, options.limits.maxRoomsPerAddress, 1, 1000000);
        } else if (option == "--max-peers-per-address") {
            ok = Count(value, options.limits.maxPeersPerAddress, 1, 1000);
        } else if (option == "--opens-per-second") {
            ok = Count(value, options.limits.opensPerSecond, 1, 1000000);
        } else if (option == "--idle-seconds") {
            ok = Seconds(value, options.idle);
        } else if (option == "--host-grace-seconds") {
            ok = Seconds(value, options.limits.hostGrace);
        } else {
            return Mistake("unknown option " + option);
        }
        if (!ok) return Mistake("bad value for " + option + ": " + std::string(value));
    }
    // Waits for the end of the loop because the two may come in either order, with other options
    // between them. Both or neither passes; one alone is a mistake.
    if (options.certPath.has_value() != options.keyPath.has_value())
        return Mistake("--cert and --key go together");
    return line;
}
