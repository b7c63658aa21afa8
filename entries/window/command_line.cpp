/*
 * Reads the arguments from left to right into a CommandLine, then checks the combinations that
 * depend on the whole line. The first mistake found ends the parse, and a conflict left to the end
 * is told only if the loop found nothing. RunsInUserFolder then turns the folder choice into a yes
 * or no, and Usage builds the help text. The functions share no state and open none of the files
 * or addresses named.
 */
#include "entries/window/command_line.h"

#include "host/decimal_number.h"

namespace {

// Starts from a fresh CommandLine, so nothing read before the mistake is carried along with it.
CommandLine Mistake(std::string what) {
    CommandLine line;
    line.action = CommandLine::Action::Mistake;
    line.mistake = std::move(what);
    return line;
}

// ", not 'VALUE'" for the value after the option at `i`, if there is one.
std::string ValueShown(const std::vector<std::string_view>& args, size_t i) {
    // For --player 7 with i at --player this gives ", not '7'"; with --player as the last argument
    // it gives nothing, and the message ends at what was wanted.
    return i + 1 < args.size() ? ", not '" + std::string(args[i + 1]) + "'" : std::string();
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& args) {
    CommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Returns at once, so mistakes further right and the conflicts checked after the loop are
        // not told.
        if (arg == "--help" || arg == "-h") {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (arg == "--fullscreen") {
            line.fullscreen = true;
        } else if (arg == "--integer-scaling") {
            line.integerScaling = true;
        } else if (arg == "--user-folder" || arg == "--here") {
            const FolderChoice folder =
                arg == "--here" ? FolderChoice::Here : FolderChoice::UserFolder;
            // Repeating the same choice is accepted: --here --here passes, while --here
            // --user-folder is a mistake in either order.
            if (line.folder != FolderChoice::Default && line.folder != folder)
                return Mistake("--user-folder and --here cannot go together");
            line.folder = folder;
        } else if (arg == "--record" || arg == "--replay") {
            // An empty FILE is refused because an empty path means "not given", both to the test
            // for a second use below and to the checks after the loop.
            if (i + 1 == args.size() || args[i + 1].empty())
                return Mistake(std::string(arg) + " needs a FILE");
            std::string& path = arg == "--record" ? line.recordPath : line.replayPath;
            if (!path.empty()) return Mistake(std::string(arg) + " is given twice");
            path = args[++i];
        } else if (arg == "--host" || arg == "--join") {
            const bool join = arg == "--join";
            // A reference to the field itself: it is known to be empty after the next test, so if
            // it is still empty after the parse, the address was not understood.
            std::optional<RelayAddress>& relay = join ? line.joinAt : line.hostAt;
            if (relay) return Mistake(std::string(arg) + " is given twice");
            const std::string_view url = i + 1 < args.size() ? args[i + 1] : std::string_view();
            if (!join) {
                relay = ParseRelayUrl(url);
            } else if (const std::optional<RoomAddress> room = ParseRoomUrl(url)) {
                relay = room->relay;
                // The code is written back from its parsed form, not cut out of the argument's
                // text.
                line.roomCode = net::CodeText(room->code);
            }
            if (!relay)
                return Mistake(std::string(arg) + " wants " +
                               (join ? "ws://HOST[:PORT]/CODE" : "ws://HOST[:PORT]") +
                               " (or wss://)" + ValueShown(args, i));
            // Moves past the value only now, since ValueShown above needs i to be at the option
            // still.
            ++i;
        } else if (arg == "--player") {
            // 0 stands for "no seat asked for". The range 2 to 4 keeps a given seat from looking
            // like that, and lets it fit the cast to uint8_t.
            if (line.player != 0) return Mistake("--player is given twice");
            const std::string_view seat = i + 1 < args.size() ? args[i + 1] : std::string_view();
            const std::optional<uint64_t> player = ParseDecimal(seat, 2, 4);
            if (!player) return Mistake("--player wants 2, 3 or 4" + ValueShown(args, i));
            line.player = static_cast<uint8_t>(*player);
            ++i;
        } else if (arg.starts_with("-")) {
            // Has to follow the known options, which begin with a dash as well. An argument
            // without one, an empty one included, goes to the last branch.
            return Mistake("unknown option " + std::string(arg));
        } else {
            return Mistake("no arguments but options, not '" + std::string(arg) + "'");
        }
    }
    // Options may come in any order, so these pairs can be judged only once all are read; --replay
    // a --record b and its reverse give the same message.
    if (!line.recordPath.empty() && !line.replayPath.empty())
        return Mistake("--record and --replay cannot go together");
    // A replay's keys are the recording's alone: no remote player's could join them.
    if (line.hostAt && !line.replayPath.empty())
        return Mistake("--host and --replay cannot go together");
    if (line.joinAt) {
        // A follower plays the host's keys, on the host's settings, in a folder of its own.
        if (line.hostAt) return Mistake("--host and --join cannot go together");
        if (!line.replayPath.empty() || !line.recordPath.empty())
            return Mistake("--join plays the host's keys: no --record or --replay with it");
        if (line.folder != FolderChoice::Default)
            return Mistake("--join runs in a folder of its own: no --user-folder or --here");
    } else if (line.player != 0) {
        // Reached with --host as well as with neither network option: only a follower asks for a
        // seat.
        return Mistake("--player asks for a seat in the game of --join");
    }
    return line;
}

bool RunsInUserFolder(FolderChoice choice, bool installed, bool settingsFileHere) {
    switch (choice) {
        case FolderChoice::UserFolder:
            return true;
        case FolderChoice::Here:
            return false;
        case FolderChoice::Default:
            break;
    }
    // Left to the default choice, an installed program uses the user folder unless a settings file
    // is here; one that is not installed stays here either way.
    return installed && !settingsFileHere;
}

std::string Usage(std::string_view program, bool plays) {
    const std::string name(program);
    // The 8 covers "usage: " and the space after the name, so the further lines start under the
    // first option: for kxcfg, 8 + 5 gives 13 spaces.
    const std::string indent(8 + name.size(), ' ');
    std::string usage = "usage: " + name +
                        " [--fullscreen] [--integer-scaling] [--record FILE | --replay FILE]\n" +
                        indent + "[--user-folder | --here]\n";
    // Decides only whether the network options are shown, here and in the list below;
    // ParseCommandLine has no such flag and reads them either way.
    if (plays)
        usage += indent + "[--host ws://HOST[:PORT] | --join ws://HOST[:PORT]/CODE [--player N]]\n";
    usage +=
        "  --fullscreen       start in full screen (Alt+Enter switches)\n"
        "  --integer-scaling  show each picture row a whole number of times, at 4:3\n"
        "  --record FILE      write the keys of this run to FILE, a key script for kxsim\n"
        "  --replay FILE      play the keys recorded in FILE; the keyboard only breaks in\n"
        "  --user-folder      run in ~/.config/kormivex, made with the shipped settings if\n"
        "                     missing, as the desktop menu starts it; not in this folder\n"
        "  --here             run in this folder even without a kormivex.cfg (installed\n"
        "                     programs otherwise use ~/.config/kormivex then)\n";
    if (plays)
        usage +=
            "  --host URL         host a network game at the relay URL (ws://HOST[:PORT] or\n"
            "                     wss://): others join with the --join line told on stderr\n"
            "  --join URL/CODE    follow the host's game in room CODE at the relay URL, on\n"
            "                     the host's settings; the arrows, w d s a, Space and the pads\n"
            "                     steer a player of the host's\n"
            "  --player N         with --join: steer player N (2, 3 or 4) if it is free\n";
    return usage;
}
