/*
 * Reads kxsim's arguments into a KxsimCommandLine. A Reader walks them once from the left, and
 * each option's handler may move the shared index on to take its value. Help and mistakes are
 * recorded in the line's action, which also stops the walk. Rules that tie options together, and
 * the program's name, are checked only after all the arguments are read, since they may come in
 * any order.
 */
#include "entries/kxsim/kxsim_command_line.h"

#include <cstdint>
#include <optional>

#include "host/decimal_number.h"
#include "net/relay_url.h"

const char* const kKxsimUsage =
    "usage: kxsim [--keys FILE] [--screens FILE] [--clock HH:MM:SS.hh] [--clock-step-us N]\n"
    "             [--snapshots DIR] [--last-screen FILE] [--no-graphics]\n"
    "             [--host ws://HOST[:PORT] [--serve-ms N]\n"
    "              | --join ws://HOST[:PORT]/CODE [--player N]] PROGRAM\n"
    "       kxsim --help\n"
    "PROGRAM is kxcfg or kormivex.\n";

namespace {

using Program = KxsimCommandLine::Program;

struct ProgramName {
    std::string_view name;
    Program program;
};

// A new program needs a row here, and its name in the usage text and the message of no other place
// in this parser.
constexpr ProgramName kPrograms[] = {
    {"kxcfg", Program::Kxcfg},
    {"kormivex", Program::Kormivex},
};

// HH:MM:SS.hh, each field two digits, as microseconds from midnight.
std::optional<uint64_t> ParseClock(std::string_view text) {
    // Four two-digit fields and three separators make 11 characters; with the separators pinned to
    // their places, the fields start at 0, 3, 6 and 9.
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return {};
    const auto field = [&](size_t at, uint64_t max) {
        return ParseDecimal(text.substr(at, 2), 0, max);
    };
    const auto h = field(0, 23), m = field(3, 59), s = field(6, 59), hh = field(9, 99);
    if (!h || !m || !s || !hh) return {};
    // Seconds, then hundredths, then 10000 microseconds to each: 01:02:03.04 is 3723 s, 372304
    // hundredths, 3723040000 us.
    return ((*h * 3600 + *m * 60 + *s) * 100 + *hh) * 10000;
}

// A count of at most 12 digits.
std::optional<uint64_t> ParseCount(std::string_view text) {
    return ParseDecimal(text, 0, 999'999'999'999);
}

// Reads the arguments from the left; the first mistake stops it.
class Reader {
  public:
    // Keeps a reference, not a copy: the arguments must outlive the Reader.
    explicit Reader(const std::vector<std::string_view>& args) : args_(args) {}

    KxsimCommandLine Read() {
        // Take may move i_ onto an option's value, so the increment here goes on from the last
        // argument used, not from the option.
        for (; i_ < args_.size() && !Stopped(); ++i_) Take(args_[i_]);
        if (Stopped()) return line_;
        if (program_.empty()) return Mistake("no PROGRAM given");
        // These compare what was given, not the values, so "--serve-ms 0" without --host is
        // refused too.
        if (line_.network == KxsimCommandLine::Network::Join && !line_.keysPath.empty())
            return Mistake("--join plays the host's keys: no --keys with it");
        if (serveGiven_ && line_.network != KxsimCommandLine::Network::Host)
            return Mistake("--serve-ms is a host's: only with --host");
        if (playerGiven_ && line_.network != KxsimCommandLine::Network::Join)
            return Mistake("--player asks for a seat in the game of --join: only with --join");
        for (const ProgramName& known : kPrograms)
            if (known.name == program_) {
                line_.program = known.program;
                return line_;
            }
        return Mistake("unknown PROGRAM '" + std::string(program_) + "'");
    }

  private:
    // Help and Mistake both count as stopped, so whichever comes first is the result.
    bool Stopped() const { return line_.action != KxsimCommandLine::Action::Run; }

    // Records the mistake in line_ as well as returning it: Read returns the copy, while the
    // option handlers ignore it and rely on Stopped.
    KxsimCommandLine Mistake(std::string what) {
        line_.action = KxsimCommandLine::Action::Mistake;
        line_.mistake = std::move(what);
        return line_;
    }

    void Take(std::string_view arg) {
        if (arg == "--help" || arg == "-h") {
            line_.action = KxsimCommandLine::Action::Help;
        } else if (arg == "--keys") {
            Path(arg, line_.keysPath);
        } else if (arg == "--screens") {
            Path(arg, line_.screensPath);
        } else if (arg == "--snapshots") {
            Path(arg, line_.options.snapshotDir);
        } else if (arg == "--last-screen") {
            Path(arg, line_.lastScreenPath);
        } else if (arg == "--clock") {
            Number(arg, clockGiven_, ParseClock, "HH:MM:SS.hh", line_.options.clockStartUs);
        } else if (arg == "--clock-step-us") {
            Number(arg, stepGiven_, ParseCount, "a whole number of microseconds",
                   line_.options.clockStepUs);
        } else if (arg == "--serve-ms") {
            Number(arg, serveGiven_, ParseCount, "a whole number of milliseconds", line_.serveMs);
        } else if (arg == "--player") {
            Player(arg);
        } else if (arg == "--no-graphics") {
            // Needs no flag of its own: graphics starts out true and only this option clears it,
            // so false means it was given before.
            bool given = !line_.options.graphics;
            if (Once(arg, given)) line_.options.graphics = false;
        } else if (arg == "--host" || arg == "--join") {
            Relay(arg);
        } else if (arg.starts_with("-")) {
            // Comes after the known options, so that a mistyped one is not taken for the PROGRAM.
            Mistake("unknown option " + std::string(arg));
        } else if (program_.empty()) {
            program_ = arg;
        } else {
            Mistake("one PROGRAM only, not also '" + std::string(arg) + "'");
        }
    }

    // False, and the mistake noted, when the option `arg` came before; else it is now given.
    bool Once(std::string_view arg, bool& given) {
        if (given) {
            Mistake(std::string(arg) + " is given more than once");
            return false;
        }
        given = true;
        return true;
    }

    // The value after the option `arg`, which is neither missing nor empty.
    std::optional<std::string> Value(std::string_view arg) {
        if (i_ + 1 >= args_.size()) {
            Mistake(std::string(arg) + " needs a value");
            return {};
        }
        // Moves the index onto the value, so the main loop will not read it as an argument of its
        // own. A value that starts with "-" is accepted.
        std::string text(args_[++i_]);
        if (text.empty()) {
            Mistake(std::string(arg) + " needs a value, not an empty one");
            return {};
        }
        return text;
    }

    // A number option: given once, with a value that `parse` reads, else the mistake says
    // what the option `wants`.
    void Number(std::string_view arg, bool& given,
                std::optional<uint64_t> (*parse)(std::string_view), std::string_view wants,
                uint64_t& slot) {
        // The repeat is checked before the value, so a second --clock is reported as a repeat even
        // if nothing follows it.
        if (!Once(arg, given)) return;
        const std::optional<std::string> text = Value(arg);
        if (!text) return;
        // The slot is written only when the parse succeeds; otherwise its default stays.
        if (const std::optional<uint64_t> number = parse(*text))
            slot = *number;
        else
            Mistake(std::string(arg) + " wants " + std::string(wants) + ", not '" + *text + "'");
    }

    // A path option: given once, with a value.
    void Path(std::string_view arg, std::string& slot) {
        // A filled slot serves as the flag. This works because Value refuses empty text, so a path
        // once given is never empty; a slot with a non-empty default would break it.
        bool given = !slot.empty();
        if (!Once(arg, given)) return;
        if (std::optional<std::string> text = Value(arg)) slot = std::move(*text);
    }

    // --player N: given once, a seat of a remote player's.
    void Player(std::string_view arg) {
        if (!Once(arg, playerGiven_)) return;
        const std::optional<std::string> text = Value(arg);
        if (!text) return;
        // Compares the whole text, so "02" or "3x" is refused, and the one digit left converts by
        // subtraction: '3' - '0' is 3.
        if (*text == "2" || *text == "3" || *text == "4")
            line_.player = static_cast<uint8_t>((*text)[0] - '0');
        else
            Mistake(std::string(arg) + " wants 2, 3 or 4, not '" + *text + "'");
    }

    // --host URL or --join URL/CODE: one of them, once.
    void Relay(std::string_view arg) {
        // Both options share the network field, so this one test catches a repeat of either and
        // the two together.
        if (line_.network != KxsimCommandLine::Network::None) {
            Mistake("--host and --join: one of them, once");
            return;
        }
        const bool join = arg == "--join";
        const std::optional<std::string> text = Value(arg);
        if (!text) return;
        std::optional<RelayAddress> relay;
        // A join address carries the room's code after the relay's address, so it has its own
        // parser; both branches leave `relay` empty on failure for the shared check below.
        if (join) {
            if (const std::optional<RoomAddress> room = ParseRoomUrl(*text)) {
                relay = room->relay;
                line_.roomCode = net::CodeText(room->code);
            }
        } else {
            relay = ParseRelayUrl(*text);
        }
        if (!relay) {
            Mistake(std::string(arg) + " wants " +
                    (join ? "ws://HOST[:PORT]/CODE (or wss://)" : "ws://HOST[:PORT] (or wss://)") +
                    ", not '" + *text + "'");
            return;
        }
        line_.relay = *relay;
        // Set last, once the address is known to be good, so a network other than None comes with
        // a filled relay, and for Join with a room code.
        line_.network = join ? KxsimCommandLine::Network::Join : KxsimCommandLine::Network::Host;
    }

    const std::vector<std::string_view>& args_;
    size_t i_ = 0;
    KxsimCommandLine line_;
    // A view into the caller's arguments; empty means no PROGRAM has been read yet.
    std::string_view program_;
    bool clockGiven_ = false;
    bool stepGiven_ = false;
    bool serveGiven_ = false;
    bool playerGiven_ = false;
};

}  // namespace

// The Reader holds the state of one pass, so each call makes its own.
KxsimCommandLine ParseKxsimCommandLine(const std::vector<std::string_view>& args) {
    return Reader(args).Read();
}
