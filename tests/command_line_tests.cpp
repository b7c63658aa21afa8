// The programs' command line in the window: what each list of arguments asks for.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "entries/window/command_line.h"

namespace {

using namespace std::string_literals;
using Action = CommandLine::Action;

// One command line and what parsing it must give. The four fields from `fullscreen` to `replay`
// count only for Action::Run; `mistake` is compared for each row, so it must be empty for a run or
// a help request.
struct Case {
    std::vector<std::string_view> args;
    Action action;
    bool fullscreen;
    bool integerScaling;
    std::string record;
    std::string replay;
    std::string mistake;
};

// The file names come last and default to empty, so a row without them also checks that no
// recording or replay was asked for.
Case Runs(std::vector<std::string_view> args, bool fullscreen, bool integerScaling,
          std::string record = "", std::string replay = "") {
    return {std::move(args), Action::Run, fullscreen, integerScaling, record, replay, ""};
}
// The false and empty fields here are fillers: the test leaves the row before it compares them.
Case Help(std::vector<std::string_view> args) {
    return {std::move(args), Action::Help, false, false, "", "", ""};
}
// `mistake` is the whole message, compared word for word, so a change of wording in the parser
// must be made in these tables too.
Case Wrong(std::vector<std::string_view> args, std::string mistake) {
    return {std::move(args), Action::Mistake, false, false, "", "", std::move(mistake)};
}

TEST(CommandLine, TakesTheOptionsAndNamesWhatIsWrong) {
    // An option that needs a FILE takes the next argument whatever it looks like, so "--replay"
    // "--odd-name" replays a file of that name. An empty name counts as none given. Help wins over
    // an unknown option that comes after it: "-h" "--bogus" is Help, not a mistake.
    const Case cases[] = {
        Runs({}, false, false),
        Runs({"--fullscreen"}, true, false),
        Runs({"--integer-scaling", "--fullscreen"}, true, true),
        Runs({"--record", "game.keys"}, false, false, "game.keys"),
        Runs({"--fullscreen", "--replay", "--odd-name"}, true, false, "", "--odd-name"),
        Help({"--help"}),
        Help({"--fullscreen", "-h", "--bogus"}),
        Wrong({"--bogus"}, "unknown option --bogus"),
        Wrong({"-f"}, "unknown option -f"),
        Wrong({"game.keys"}, "no arguments but options, not 'game.keys'"),
        Wrong({"--record"}, "--record needs a FILE"),
        Wrong({"--replay", ""}, "--replay needs a FILE"),
        Wrong({"--record", "a", "--record", "b"}, "--record is given twice"),
        Wrong({"--record", "a", "--replay", "b"}, "--record and --replay cannot go together"),
    };
    for (const Case& c : cases) {
        std::string shown;
        // The quotes make an empty argument visible in a failure's trace, where it shows as ''.
        for (std::string_view arg : c.args) shown += " '" + std::string(arg) + "'";
        SCOPED_TRACE(shown);
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.mistake, c.mistake);
        // After a mistake or a help request the other fields are left unchecked, so the parser is
        // free to leave in them what it had read by then.
        if (c.action != Action::Run) continue;
        EXPECT_EQ(line.fullscreen, c.fullscreen);
        EXPECT_EQ(line.integerScaling, c.integerScaling);
        EXPECT_EQ(line.recordPath, c.record);
        EXPECT_EQ(line.replayPath, c.replay);
    }
}

// The folder options are flags that may be repeated, unlike --record, which is refused the second
// time. Only the two different choices together are a mistake.
TEST(CommandLine, TheFolderChoiceGoesWithEveryOtherOption) {
    EXPECT_EQ(ParseCommandLine({}).folder, FolderChoice::Default);
    EXPECT_EQ(ParseCommandLine({"--fullscreen", "--record", "a.keys"}).folder,
              FolderChoice::Default);
    // Hides the file's Case inside this test; these rows need only the folder.
    struct Case {
        std::vector<std::string_view> args;
        FolderChoice folder;
    };
    for (const Case& c : std::vector<Case>{
             {{"--user-folder"}, FolderChoice::UserFolder},
             {{"--fullscreen", "--user-folder", "--replay", "a.keys"}, FolderChoice::UserFolder},
             {{"--user-folder", "--integer-scaling", "--user-folder"}, FolderChoice::UserFolder},
             {{"--here"}, FolderChoice::Here},
             {{"--here", "--record", "a.keys", "--here"}, FolderChoice::Here}}) {
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.action, Action::Run) << line.mistake;
        EXPECT_EQ(line.folder, c.folder);
    }
    // A flag takes no value after "=": the whole argument is looked up as one name, and the
    // message repeats all of it.
    EXPECT_EQ(ParseCommandLine({"--user-folder=yes"}).mistake, "unknown option --user-folder=yes");
    // Both orders must give the same message, with --user-folder named first even when --here was
    // given first.
    for (const std::vector<std::string_view>& args :
         {std::vector<std::string_view>{"--here", "--user-folder"}, {"--user-folder", "--here"}})
        EXPECT_EQ(ParseCommandLine(args).mistake, "--user-folder and --here cannot go together");
}

// The URLs' forms are relay_url_tests'.
TEST(CommandLine, HostsAtARelayUrlOnlyAndNotWithAReplay) {
    // `hostAt` is compared only where `mistake` is empty; in the failing rows std::nullopt is a
    // filler. In the first row it does count: without --host there must be no address.
    struct Case {
        std::vector<std::string_view> args;
        std::optional<RelayAddress> hostAt;
        std::string mistake;
    };
    const Case cases[] = {
        {{}, std::nullopt, ""},
        {{"--host", "ws://127.0.0.1:7777"}, RelayAddress{"127.0.0.1", 7777, false}, ""},
        {{"--fullscreen", "--host", "ws://relay.example.org/", "--record", "a.keys"},
         RelayAddress{"relay.example.org", 80, false},
         ""},
        {{"--host", "ws://[::1]:7777"}, RelayAddress{"::1", 7777, false}, ""},
        {{"--host"}, std::nullopt, "--host wants ws://HOST[:PORT] (or wss://)"},
        {{"--host", "http://relay"},
         std::nullopt,
         "--host wants ws://HOST[:PORT] (or wss://), not 'http://relay'"},
        {{"--host", "ws://relay:7777/abcdefghijklmn23"},
         std::nullopt,
         "--host wants ws://HOST[:PORT] (or wss://), not 'ws://relay:7777/abcdefghijklmn23'"},
        {{"--host", "ws://a:1", "--host", "ws://b:2"}, std::nullopt, "--host is given twice"},
        {{"--host", "ws://a:1", "--replay", "a.keys"},
         std::nullopt,
         "--host and --replay cannot go together"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (std::string_view arg : c.args) shown += " '" + std::string(arg) + "'";
        SCOPED_TRACE(shown);
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.mistake, c.mistake);
        // The expected action follows from the message, so a row cannot ask for a run and a
        // mistake at once.
        EXPECT_EQ(line.action, c.mistake.empty() ? Action::Run : Action::Mistake);
        if (c.mistake.empty()) {
            EXPECT_EQ(line.hostAt, c.hostAt);
        }
    }
}

// The installed programs leave a folder without settings for the per-user folder; the build
// tree's stay where they start unless asked.
TEST(CommandLine, RunsInTheUserFolderWhenAskedOrInstalledWithNoSettingsHere) {
    // The three inputs of RunsInUserFolder and its answer. Whether a settings file is here is
    // passed in as a value, so the test needs no file or folder.
    struct Case {
        FolderChoice choice;
        bool installed;
        bool settingsFileHere;
        bool userFolder;
    };
    // By default the answer is yes only for an installed program with no settings here: of the
    // four Default rows, just (true, false) gives true. An explicit choice overrides both inputs:
    // UserFolder gives true even with settings here, and Here gives false even where Default would
    // give true.
    for (const Case& c : std::vector<Case>{{FolderChoice::Default, false, false, false},
                                           {FolderChoice::Default, false, true, false},
                                           {FolderChoice::Default, true, false, true},
                                           {FolderChoice::Default, true, true, false},
                                           {FolderChoice::UserFolder, false, true, true},
                                           {FolderChoice::UserFolder, true, true, true},
                                           {FolderChoice::Here, true, false, false},
                                           {FolderChoice::Here, false, false, false}}) {
        // The choice is shown as its number in the enum.
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.choice) << " installed "
                                        << c.installed << " settings here " << c.settingsFileHere);
        EXPECT_EQ(RunsInUserFolder(c.choice, c.installed, c.settingsFileHere), c.userFolder);
    }
}

// A joining URL is split into the relay's address and the room's code, and --player may stand
// before or after it. The failing command lines follow in a table of their own, since they have no
// address to compare.
TEST(CommandLine, FollowsARoomOfARelayOnASeatItAsksFor) {
    struct Case {
        std::vector<std::string_view> args;
        std::optional<RelayAddress> joinAt;
        // 0 when no --player was given; a seat asked for is 2, 3 or 4.
        uint8_t player;
    };
    const RelayAddress local{"127.0.0.1", 7777, false};
    const Case cases[] = {
        {{"--join", "ws://127.0.0.1:7777/abcdefghijklmn23"}, local, 0},
        {{"--player", "3", "--fullscreen", "--join", "wss://relay.example.org/abcdefghijklmn23"},
         RelayAddress{"relay.example.org", 443, true},
         3},
        {{"--join", "ws://127.0.0.1:7777/abcdefghijklmn23", "--player", "4"}, local, 4},
        {{"--join", "ws://[::1]:7777/abcdefghijklmn23"}, RelayAddress{"::1", 7777, false}, 0},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.action, Action::Run) << line.mistake;
        EXPECT_EQ(line.joinAt, c.joinAt);
        // Each URL above ends in this same code, so it needs no column in the table.
        EXPECT_EQ(line.roomCode, "abcdefghijklmn23");
        EXPECT_EQ(line.player, c.player);
        // Joining must not set the host's address as well, although both options take a relay's
        // URL.
        EXPECT_FALSE(line.hostAt);
    }

    const std::string_view room = "ws://a:1/abcdefghijklmn23";
    // Each row breaks one rule. The conflicts of --join hold whether it comes first or last, as
    // the --record and --replay rows show. --player needs --join, and --host does not stand in for
    // it. Its value is judged whole: "22" is refused although it starts with a valid digit. A
    // missing value gives the message without the "not '...'" part.
    const std::pair<std::vector<std::string_view>, std::string> wrong[] = {
        {{"--join"}, "--join wants ws://HOST[:PORT]/CODE (or wss://)"},
        {{"--join", "ws://127.0.0.1:7777"},
         "--join wants ws://HOST[:PORT]/CODE (or wss://), not 'ws://127.0.0.1:7777'"},
        {{"--join", room, "--join", room}, "--join is given twice"},
        {{"--join", room, "--host", "ws://a:1"}, "--host and --join cannot go together"},
        {{"--join", room, "--record", "a.keys"},
         "--join plays the host's keys: no --record or --replay with it"},
        {{"--replay", "a.keys", "--join", room},
         "--join plays the host's keys: no --record or --replay with it"},
        {{"--here", "--join", room},
         "--join runs in a folder of its own: no --user-folder or --here"},
        {{"--player", "2"}, "--player asks for a seat in the game of --join"},
        {{"--host", "ws://a:1", "--player", "2"}, "--player asks for a seat in the game of --join"},
        {{"--join", room, "--player", "1"}, "--player wants 2, 3 or 4, not '1'"},
        {{"--join", room, "--player", "5"}, "--player wants 2, 3 or 4, not '5'"},
        {{"--join", room, "--player", "22"}, "--player wants 2, 3 or 4, not '22'"},
        {{"--join", room, "--player"}, "--player wants 2, 3 or 4"},
        {{"--join", room, "--player", "2", "--player", "3"}, "--player is given twice"},
    };
    // The expected message is printed with a wrong action to tell which row failed.
    for (const auto& [args, mistake] : wrong) {
        const CommandLine line = ParseCommandLine(args);
        EXPECT_EQ(line.action, Action::Mistake) << mistake;
        EXPECT_EQ(line.mistake, mistake);
    }
}

// kxcfg is told of no network game's options, which it refuses; kormivex of all of them.
TEST(CommandLine, UsageNamesTheProgramAndEveryOptionItTakes) {
    // The second argument says whether the network game's options are listed.
    const std::string kxcfg = Usage("kxcfg", false);
    // rfind from position 0 can match only at the very start, so a result of 0 means the text
    // begins with this. The second line is indented by 13, the width of "usage: kxcfg ", to stand
    // under the first option.
    EXPECT_EQ(
        kxcfg.rfind(
            "usage: kxcfg [--fullscreen] [--integer-scaling] [--record FILE | --replay FILE]\n"
            "             [--user-folder | --here]\n"
            "  --fullscreen ",
            0),
        0u);
    // With the longer name the indent grows to 16, so it has to be worked out from the program's
    // name.
    const std::string kormivex = Usage("kormivex", true);
    EXPECT_EQ(kormivex.rfind("usage: kormivex [--fullscreen] [--integer-scaling] [--record FILE "
                             "| --replay FILE]\n"
                             "                [--user-folder | --here]\n"
                             "                [--host ws://HOST[:PORT] | --join "
                             "ws://HOST[:PORT]/CODE [--player N]]\n",
                             0),
              0u);
    // The newline, the two spaces before and the space after make the search find the option's own
    // line of explanation, not its mention in the summary at the top.
    for (const char* option : {"\n  --fullscreen ", "\n  --integer-scaling ", "\n  --record FILE ",
                               "\n  --replay FILE ", "\n  --user-folder ", "\n  --here "}) {
        EXPECT_NE(kxcfg.find(option), std::string::npos) << option;
        EXPECT_NE(kormivex.find(option), std::string::npos) << option;
    }
    for (const char* option : {"--host", "--join", "--player"}) {
        // Searched for as a bare name, so that kxcfg's text may not mention it anywhere, summary
        // included.
        EXPECT_EQ(kxcfg.find(option), std::string::npos) << option;
        EXPECT_NE(kormivex.find("\n  "s + option + " "), std::string::npos) << option;
    }
}

}  // namespace
