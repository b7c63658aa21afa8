// A network game's stream of keyboard looks: the host's headless machine publishes it as the
// program runs, and a follower fed that stream in random chunks with random gaps, in a private
// folder that holds the host's settings file, shows the same pictures as the headless machine
// (kxsim's) for every kormivex scenario of the programs' corpus, its own settings file left
// unread and untouched. A follower reports each difference from the host's stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <thread>

#include "dos/program.h"
#include "game/game.h"
#include "host/private_folder.h"
#include "pc/video/picture_digest.h"
#include "settings/settings.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/headless_run.h"

namespace fs = std::filesystem;

namespace {

using Stream = std::vector<net::Message>;

// A scenario of the programs' corpus (the format tests/fuzz/programs_fuzz.cpp reads), as far
// as a kormivex run needs it: the machine, and the settings file the host starts with.
struct Scenario {
    HeadlessOptions options;
    bool settingsIsFile = false;
    std::string settings;  // its bytes, when a file
};

constexpr uint64_t kClockStepsUs[] = {1000, 10'000, 100'000, 1'000'000};
constexpr uint64_t kClockStartsUs[] = {
    (12 * 3600ull) * 1'000'000,
    (12 * 3600ull + 55) * 1'000'000 + 990'000,
    (12 * 3600ull + 58) * 1'000'000 + 500'000,
    (23 * 3600ull + 59 * 60 + 57) * 1'000'000,
};
constexpr size_t kMaxItems = 400;

std::optional<Scenario> KormivexScenario(const std::string& input) {
    const auto* data = reinterpret_cast<const uint8_t*>(input.data());
    if (input.empty() || !(data[0] & 1)) return std::nullopt;
    const uint8_t flags = data[0];
    Scenario scenario;
    size_t at = 1;
    const int before = flags >> 2 & 3;
    if (before == 1 || before == 3) {
        const size_t wanted = at < input.size() ? data[at++] : 0;
        const size_t length = std::min(wanted, input.size() - at);
        scenario.settingsIsFile = true;
        scenario.settings = input.substr(at, length);
        at += length;
    }
    scenario.options.keys = fuzz::DecodeKeys(data + at, input.size() - at, kMaxItems);
    scenario.options.graphics = !(flags & 2);
    scenario.options.clockStepUs = kClockStepsUs[flags >> 4 & 3];
    scenario.options.clockStartUs = kClockStartsUs[flags >> 6 & 3];
    return scenario;
}

struct KormivexRun {
    int status = 0;
    TextScreen screen;
    std::vector<std::pair<std::string, std::optional<std::string>>> pictures;  // snapshots
};

// kormivex on a headless machine with `options`, its pictures written to `snaps`.
KormivexRun RunKormivex(HeadlessOptions options, const fs::path& snaps) {
    fs::create_directories(snaps);
    options.snapshotDir = snaps.string();
    HeadlessMachine machine(std::move(options));
    std::ostringstream standardOutput;
    KormivexRun run;
    run.status = RunProgram(machine, standardOutput, KormivexMain);
    run.screen = machine.video.text;
    for (const std::string& name : DirectoryNames(snaps))
        run.pictures.emplace_back(name, ReadFileBytes(snaps / name));
    return run;
}

// A follower's run on `stream`, given from another thread in chunks of 1..40 messages with
// gaps of up to 300 µs between them, in a private folder that holds the host's settings.
KormivexRun Follow(const Stream& stream, HeadlessOptions options, const fs::path& snaps,
                   StreamFollower& follower, unsigned seed) {
    std::thread feeder([&] {
        std::mt19937 random(seed);
        for (size_t at = 0; at < stream.size();) {
            const size_t chunk = std::uniform_int_distribution<size_t>(1, 40)(random);
            for (size_t end = std::min(stream.size(), at + chunk); at < end; ++at)
                follower.Take(stream[at]);
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300)(random)));
        }
        follower.Close();
    });
    const StreamFollower::Settings settings = follower.AwaitStart();
    EXPECT_TRUE(settings.started);
    std::optional<std::string_view> bytes;
    if (settings.bytes)
        bytes = std::string_view(reinterpret_cast<const char*>(settings.bytes->data()),
                                 settings.bytes->size());
    KormivexRun run;
    {
        auto folder = PrivateFolder::Enter(kSettingsFileName, bytes);
        EXPECT_TRUE(folder) << (folder ? "" : folder.error());
        options.keys = {};
        options.follower = &follower;
        run = RunKormivex(std::move(options), snaps);
    }
    feeder.join();
    return run;
}

// The host's run of `scenario` in the current folder, and the stream it published.
Stream Host(const Scenario& scenario, const fs::path& snaps, KormivexRun& run) {
    Stream stream;
    std::optional<std::vector<uint8_t>> settings;
    if (scenario.settingsIsFile)
        settings.emplace(scenario.settings.begin(), scenario.settings.end());
    StreamPublisher publisher(settings, [&](const net::Message& m) { stream.push_back(m); });
    HeadlessOptions options = scenario.options;
    options.publisher = &publisher;
    run = RunKormivex(std::move(options), snaps);
    return stream;
}

std::vector<fs::path> KormivexCorpus() {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(KX_PROGRAMS_CORPUS))
        if (const auto input = ReadFileBytes(entry.path()); input && KormivexScenario(*input))
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(LookStream, AFollowerShowsTheHostsPicturesForEveryScenarioFedInRandomChunks) {
    const std::vector<fs::path> corpus = KormivexCorpus();
    ASSERT_FALSE(corpus.empty());
    unsigned seed = 1;
    size_t rounds = 0;  // pictures compared, so the comparison is not of nothing
    for (const fs::path& path : corpus) {
        SCOPED_TRACE(path.filename().string());
        const Scenario scenario = *KormivexScenario(*ReadFileBytes(path));
        TempDirGuard dir;
        if (scenario.settingsIsFile) WriteFileBytes(kSettingsFileName, scenario.settings);
        const KormivexRun alone = RunKormivex(scenario.options, dir.Path() / "kxsim");
        KormivexRun hosted;
        const Stream stream = Host(scenario, dir.Path() / "host", hosted);
        // The follower's own settings file, which it must neither read nor write.
        const std::string own = SettingsFileBytes(
            "ega", std::array<uint8_t, 16>{'q', 'q', 'q', 'q', 'q', 'q', 'q', 'q', 'q', 'q', 'q',
                                           'q', 'q', 'q', 'q', 'q'});
        fs::remove_all(kSettingsFileName);
        WriteFileBytes(kSettingsFileName, own);
        StreamFollower follower;
        const KormivexRun followed =
            Follow(stream, scenario.options, dir.Path() / "follower", follower, seed++);

        EXPECT_EQ(hosted.status, alone.status);
        EXPECT_TRUE(hosted.pictures == alone.pictures) << "publishing changed the host's run";
        EXPECT_EQ(followed.status, alone.status);
        EXPECT_TRUE(followed.pictures == alone.pictures) << "the follower's pictures differ";
        EXPECT_TRUE(followed.screen == alone.screen) << "the follower's last screen differs";
        EXPECT_EQ(follower.Mismatches(), std::vector<std::string>{});
        EXPECT_EQ(ReadFileBytes(kSettingsFileName), own);
        rounds += alone.pictures.size();
    }
    EXPECT_GT(rounds, corpus.size());
}

}  // namespace

namespace {

// A host's headless machine whose break key comes at its program's Nth clock reading, as a
// key comes from a real keyboard while the program reads none (during the speed test).
class BreakingMachine : public HeadlessMachine {
  public:
    BreakingMachine(HeadlessOptions options, uint64_t breakAtReading)
        : HeadlessMachine(std::move(options)), breakAtReading_(breakAtReading) {}
    TimeOfDay Clock() override {
        if (++readings_ == breakAtReading_) keyboard.NoteBreak();
        return HeadlessMachine::Clock();
    }

  private:
    uint64_t breakAtReading_;
    uint64_t readings_ = 0;
};

// The break key wherever the host took it: the host's DOS acted on it at a text write, a key
// read or the end, and each follower acts on it at that very point of its program, so it ends
// on the host's last screen.
TEST(LookStream, AFollowerOfAHostBrokenAnywhereEndsOnTheHostsLastScreen) {
    TempDirGuard dir;
    const std::string settings = SettingsFileBytes(
        "vga", {'w', 'd', 's', 'a', 'i', 'l', 'k', 'j', '8', '6', '5', '4', 't', 'h', 'g', 'f'});
    WriteFileBytes(kSettingsFileName, settings);
    struct Case {
        const char* where;
        const char* keys;
        uint64_t breakAtReading;  // 0: the key script's break
        int row;                  // where the host's "^C" is
        const char* rowText;
    };
    const Case cases[] = {
        // 0.8 s into the three seconds of the speed test (a reading per virtual millisecond):
        // acted on at the first write after it, on the screen cleared for the title.
        {"during the speed test", "'2' enter", 800, 0, "^C"},
        {"at the player-count prompt", "'2' break", 0, 9, "2^C"},
        {"in a round", "'2' enter wait 300 break", 0, 0, "^C"},
        {"at the results", "'2' enter wait 5000 break", 0, 6, "^C"},
    };
    unsigned seed = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Stream stream;
        StreamPublisher publisher(std::vector<uint8_t>(settings.begin(), settings.end()),
                                  [&](const net::Message& m) { stream.push_back(m); });
        HeadlessOptions options;
        options.keys = ParseKeyScript(c.keys);
        options.publisher = &publisher;
        BreakingMachine host(std::move(options), c.breakAtReading);
        std::ostringstream standardOutput;
        ASSERT_EQ(RunProgram(host, standardOutput, KormivexMain), 255);
        const TextScreen& hosts = host.video.text;
        EXPECT_EQ(Row(hosts, c.row), c.rowText) << "the host broke elsewhere";
        EXPECT_EQ(hosts.CursorRow(), c.row + 1);

        StreamFollower follower;
        ++seed;
        const KormivexRun followed =
            Follow(stream, {}, dir.Path() / std::to_string(seed), follower, seed);
        EXPECT_EQ(followed.status, 255);
        EXPECT_EQ(Rows(followed.screen), Rows(hosts)) << "the follower's last screen";
        EXPECT_TRUE(followed.screen == hosts) << "the follower's cursor or colours";
        EXPECT_EQ(follower.Mismatches(), std::vector<std::string>{});
    }
}

// The host's stream of a two-round game, changed as each case says: the follower tells it.
TEST(LookStream, AFollowerReportsEachDifferenceFromTheHostsStream) {
    const auto input = ReadFileBytes(fs::path(KX_PROGRAMS_CORPUS) / "game-two-rounds");
    ASSERT_TRUE(input);
    const Scenario scenario = *KormivexScenario(*input);
    TempDirGuard dir;
    WriteFileBytes(kSettingsFileName, scenario.settings);
    KormivexRun hosted;
    const Stream stream = Host(scenario, dir.Path() / "host", hosted);
    const auto firstOf = [&](auto type) {
        return std::find_if(stream.begin(), stream.end(),
                            [&](const net::Message& m) {
                                return std::holds_alternative<decltype(type)>(m);
                            }) -
               stream.begin();
    };

    struct Case {
        const char* what;
        std::function<void(Stream&)> change;
        std::vector<std::string> told;  // the mismatches, in order
    };
    const Case cases[] = {
        {"a round's picture",
         [&](Stream& s) {
             std::get<net::RoundEnd>(s[firstOf(net::RoundEnd{})]).pictureDigest ^= 1;
         },
         {"the picture at the end of round 1 is not the host's"}},
        {"a key (the answer to how many play)",
         [&](Stream& s) {
             s[firstOf(net::Key{})] = net::Key{'q', 0};
         },
         {"the program looked for the break key where the host's did not",
          "the program ended with status 106 where the host's went on"}},
        {"the last screen",
         [&](Stream& s) { *std::get<net::End>(s.back()).screenDigest ^= 1; },
         {"the last screen is not the host's"}},
        {"a look for the break before the first look at the keyboard",
         [&](Stream& s) { s.insert(s.begin() + firstOf(net::NoKey{}), net::NoBreak{}); },
         {"the host's program looked for the break key where this one did not"}},
        {"the break at the first look for it where the host found none",
         [&](Stream& s) { s[firstOf(net::NoBreak{})] = net::Break{}; },
         {"the program ended with status 255 where the host's went on"}},
        {"the end cut off",
         [&](Stream& s) { s.resize(s.size() - 5); },
         {"the program ended with status 124 after the host's stream was cut"}},
        {"a second start",
         [&](Stream& s) { s.insert(s.begin() + 3, net::Start{}); },
         {"the host's stream began a second time"}},
        {"a message not of the stream",
         [&](Stream& s) { s.insert(s.begin() + 3, net::Steer{1}); },
         {"the host sent a message that is not its stream's"}},
    };
    unsigned seed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stream changed = stream;
        c.change(changed);
        StreamFollower follower;
        const fs::path snaps = dir.Path() / ("follower-" + std::to_string(++seed));
        Follow(changed, scenario.options, snaps, follower, seed);
        const std::vector<std::string> told = follower.Mismatches();
        EXPECT_EQ(follower.Mismatches(), c.told);
    }
}

// The host's program ended by itself (its player quit at the first question), and its End is
// changed as each case says: the follower's program, which ends by itself too, tells each
// difference from the End, with both statuses where they differ.
TEST(LookStream, AFollowerComparesTheStatusAndTheScreenItsProgramEndedOnWithTheHosts) {
    TempDirGuard dir;
    const std::string settings = SettingsFileBytes(
        "ega", {'w', 'd', 's', 'a', 'i', 'l', 'k', 'j', '8', '6', '5', '4', 't', 'h', 'g', 'f'});
    WriteFileBytes(kSettingsFileName, settings);
    Scenario quitting;
    quitting.settingsIsFile = true;
    quitting.settings = settings;
    quitting.options.keys = ParseKeyScript("'0' enter");
    KormivexRun hosted;
    const Stream stream = Host(quitting, dir.Path() / "host", hosted);
    ASSERT_EQ(hosted.status, 0);
    ASSERT_TRUE(std::get<net::End>(stream.back()).screenDigest);

    struct Case {
        const char* what;
        std::function<void(net::End&)> change;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"none", [](net::End&) {}, {}},
        {"the status",
         [](net::End& end) { end.status = 3; },
         {"the program ended with status 0, the host's with 3"}},
        {"the screen",
         [](net::End& end) { *end.screenDigest ^= 1; },
         {"the last screen is not the host's"}},
        {"both",
         [](net::End& end) {
             end.status = 1;
             *end.screenDigest += 1;
         },
         {"the program ended with status 0, the host's with 1",
          "the last screen is not the host's"}},
        // A program ended at once was stopped anywhere: its screen then is not compared.
        {"ended at once",
         [](net::End& end) {
             end.status = 255;
             end.screenDigest.reset();
         },
         {"the program ended with status 0, the host's with 255"}},
    };
    unsigned seed = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stream changed = stream;
        c.change(std::get<net::End>(changed.back()));
        StreamFollower follower;
        ++seed;
        const KormivexRun followed =
            Follow(changed, quitting.options, dir.Path() / std::to_string(seed), follower, seed);
        EXPECT_EQ(followed.status, 0);
        EXPECT_EQ(follower.Mismatches(), c.told);
    }
}

// A follower that runs in real time knows how far behind the stream it is: the looks it holds
// for the program, taken one by one, a wait for a key passing a run of them whole.
TEST(LookStream, AFollowerCountsTheLooksItHoldsForTheProgram) {
    StreamFollower follower;
    EXPECT_FALSE(follower.Waiting().ready);
    follower.Take(net::Start{});
    EXPECT_EQ(follower.Waiting().looks, 0u);
    EXPECT_FALSE(follower.Waiting().ready) << "nothing to look at yet";
    for (const net::Message& m : {net::Message(net::NoKey{30}), net::Message(net::Key{'a', 0x1E}),
                                  net::Message(net::NoKey{100}), net::Message(net::Break{}),
                                  net::Message(net::RoundEnd{1, 0}), net::Message(net::NoKey{5})})
        follower.Take(m);
    EXPECT_EQ(follower.Waiting().looks, 137u);
    EXPECT_TRUE(follower.Waiting().ready);

    Keyboard keyboard;
    for (int look = 0; look < 10; ++look) follower.Idle(keyboard);
    EXPECT_EQ(follower.Waiting().looks, 127u);
    EXPECT_EQ(follower.Await(keyboard), StreamFollower::Step::Wait) << "the rest of the run";
    EXPECT_EQ(follower.Await(keyboard), StreamFollower::Step::Key);
    EXPECT_EQ(follower.Waiting().looks, 106u);
    EXPECT_EQ(follower.Await(keyboard), StreamFollower::Step::Wait);
    EXPECT_EQ(follower.Waiting().looks, 6u);
    follower.Idle(keyboard);  // the break
    EXPECT_EQ(follower.Waiting().looks, 5u);
    EXPECT_FALSE(follower.HostsEnd());
    follower.Take(net::End{3, std::nullopt});
    EXPECT_EQ(follower.HostsEnd(), 3);
}

// A host's looks for the break key: each goes out at once, so a follower that looks for the
// break there learns at once whether the host took it there, but for those a key read makes
// just before it takes its key, which go folded into that key's message, and those just before
// a run of empty looks, folded into the run's.
TEST(LookStream, TheHostsLooksForTheBreakGoOutAtOnceOrWithTheKeyReadNext) {
    Stream stream;
    StreamPublisher publisher(std::nullopt, [&](const net::Message& m) { stream.push_back(m); });
    publisher.FoundNoBreak(false);
    publisher.FoundNoBreak(false);
    EXPECT_EQ(stream, (Stream{net::Start{}, net::NoBreak{1}, net::NoBreak{1}})) << "at once";
    for (int look = 0; look < 3; ++look) publisher.FoundNoKey();
    publisher.FoundNoBreak(true);  // the looks run out: a key read
    publisher.FoundNoBreak(true);
    publisher.KeyTaken({0, 77});
    publisher.FoundNoBreak(true);  // its scan code's read
    for (int look = 0; look < 30; ++look) publisher.FoundNoKey();
    for (int write = 0; write < 300; ++write) publisher.FoundNoBreak(true);
    publisher.KeyTaken({'a', 30});
    publisher.FoundNoBreak(true);
    publisher.BreakTaken(2);
    publisher.ProgramEnded(255, std::nullopt, 77);
    const Stream expected = {net::Start{},
                             net::NoBreak{1},
                             net::NoBreak{1},
                             net::NoKey{3},
                             net::Key{0, 77, 2},
                             net::NoKey{30, 1},
                             net::NoBreak{300},
                             net::Key{'a', 30, 0},
                             net::NoBreak{1},
                             net::Break{},
                             net::End{255, std::nullopt, 77}};
    EXPECT_EQ(stream, expected);
}

// A follower takes the host's break at the host's look for it: each of the program's looks for
// the break finds what the host's there found, the ones folded into a key's message too; a
// look at the keyboard where the host's next item is the break finds its word; a key read
// that waits for its key looks once more for the break than the host's did where the host's
// found the key at once; the host's end before a look for the break ends the program there.
TEST(LookStream, AFollowerTakesTheHostsBreakAtTheHostsLookForIt) {
    StreamFollower follower;
    Keyboard keyboard;
    for (const net::Message& m :
         {net::Message(net::Start{}), net::Message(net::NoBreak{2}), net::Message(net::NoKey{1}),
          net::Message(net::Key{'a', 30, 2}), net::Message(net::Key{'b', 48, 1}),
          net::Message(net::Key{'c', 46, 0}), net::Message(net::NoBreak{1}),
          net::Message(net::Break{})})
        follower.Take(m);
    EXPECT_TRUE(follower.BreakLooked(keyboard));
    EXPECT_TRUE(follower.BreakLooked(keyboard));
    EXPECT_EQ(follower.Idle(keyboard), StreamFollower::Step::Wait);
    // A key found at a look, read after two looks for the break.
    EXPECT_EQ(follower.Idle(keyboard), StreamFollower::Step::Key);
    EXPECT_TRUE(follower.BreakLooked(keyboard));
    EXPECT_TRUE(follower.BreakLooked(keyboard));
    EXPECT_EQ(keyboard.Take(), (BiosKey{'a', 30}));
    // A key waited for, as the host did: one look for the break, then the one after the wait.
    EXPECT_EQ(follower.Await(keyboard), StreamFollower::Step::Key);
    EXPECT_TRUE(follower.BreakLooked(keyboard));
    EXPECT_EQ(keyboard.Take(), (BiosKey{'b', 48}));
    // A key waited for that the host's read found at once: the look after the wait is none of
    // the host's.
    EXPECT_EQ(follower.Await(keyboard), StreamFollower::Step::Key);
    EXPECT_TRUE(follower.BreakLooked(keyboard));
    EXPECT_EQ(keyboard.Take(), (BiosKey{'c', 46}));
    EXPECT_FALSE(keyboard.BreakPending());
    // The break: a look at the keyboard before it finds its word; its look notes it.
    EXPECT_EQ(follower.Idle(keyboard), StreamFollower::Step::Key);
    EXPECT_EQ(keyboard.Take(), Keyboard::kBreakWord);
    EXPECT_TRUE(follower.BreakLooked(keyboard));
    EXPECT_FALSE(keyboard.BreakPending()) << "the host's look there found none";
    EXPECT_TRUE(follower.BreakLooked(keyboard));
    EXPECT_TRUE(keyboard.TakeBreak());
    EXPECT_EQ(follower.Mismatches(), std::vector<std::string>{});
    // The host's program ended before its next look for the break.
    follower.Take(net::End{255, std::nullopt, std::nullopt});
    EXPECT_FALSE(follower.BreakLooked(keyboard));
}

// A host's program ended at once (its window closed): the looks it took so far go out, then
// End with the status it ended with and nothing after, whatever the program's thread goes on
// to do until the process ends.
TEST(LookStream, AnEndAtOnceEndsTheStreamWhereTheProgramIs) {
    Stream stream;
    StreamPublisher publisher(std::nullopt, [&](const net::Message& m) { stream.push_back(m); });
    for (int look = 0; look < 7; ++look) publisher.FoundNoKey();
    publisher.KeyTaken({'a', 0x1E});
    publisher.FoundNoKey();
    publisher.EndAtOnce(255);
    publisher.FoundNoKey();
    publisher.KeyTaken({'b', 0x30});
    publisher.ProgramEnded(0, std::nullopt, 0);
    publisher.EndAtOnce(255);
    const Stream expected = {net::Start{}, net::NoKey{7}, net::Key{'a', 0x1E}, net::NoKey{1},
                             net::End{255, std::nullopt}};
    EXPECT_EQ(stream, expected);
}

}  // namespace

namespace {

// A Lag between the looks is kept for its player, and leaves the looks as they were.
TEST(LookStream, AFollowerKeepsEachPlayersLastLagApartFromTheLooks) {
    StreamFollower follower;
    Keyboard keyboard;
    ASSERT_TRUE(follower.Take(net::Start{}));
    EXPECT_FALSE(follower.LagMs(3)) << "no Lag came yet";
    const net::Message stream[] = {net::Lag{3, 120}, net::Key{'w', 17}, net::Lag{2, 95},
                                   net::Lag{3, 140}, net::Lag{2, net::kLagUnknownMs}};
    for (const net::Message& message : stream) EXPECT_TRUE(follower.Take(message));
    EXPECT_EQ(follower.LagMs(3), 140);
    EXPECT_FALSE(follower.LagMs(2)) << "the host no longer knows player 2's";
    EXPECT_FALSE(follower.LagMs(4));
    EXPECT_FALSE(follower.LagMs(1));
    EXPECT_FALSE(follower.LagMs(5));
    EXPECT_EQ(follower.Idle(keyboard), StreamFollower::Step::Key);
    EXPECT_EQ(keyboard.Take(), (BiosKey{'w', 17}));
    EXPECT_EQ(follower.Mismatches(), std::vector<std::string>{});
}

}  // namespace
