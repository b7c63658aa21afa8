// Recording a run's keys: a program whose keys come as a window's do (in bursts, piling up in
// the buffer, a break at any moment, some dropped when the buffer is full) is recorded and
// published as a network game's stream, and the recording, replayed on the headless machine,
// and the stream, followed there, give the same screens, picture, settings file and exit
// status. Also the recording's text itself.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dos/program.h"
#include "editor/editor.h"
#include "game/game.h"
#include "machines/headless/headless_machine.h"
#include "netplay/stream_follower.h"
#include "netplay/stream_publisher.h"
#include "pc/scripts/key_recorder.h"
#include "pc/scripts/key_script.h"
#include "pc/scripts/look_hand_off.h"
#include "pc/scripts/recording_format.h"
#include "tests/support/headless_run.h"

namespace {

// Plays a program twice and compares how it ends. In the first run WindowLikeMachine pushes bursts
// of keys, timed by how often the program found no key, and passes what the program sees to a
// KeyRecorder. The file that this leaves is then parsed as a key script and drives a plain
// HeadlessMachine from the same settings, and Finish collects the end state of both. Further tests
// call the recorder directly to check its text and its handling of failed writes, and check that
// waits and key tokens parse back to what they were made from.
BiosKey Char(char c) { return {static_cast<uint8_t>(c), 0}; }
std::vector<BiosKey> Chars(std::string_view text) {
    std::vector<BiosKey> keys;
    for (char c : text) keys.push_back(Char(c));
    return keys;
}

// Keys that come as a window's do, whether the program looks or not: each burst after the
// program has found the keyboard empty so many times, or at once when it waits for a key; or
// the break key at the program's Nth clock reading, while it reads no key.
struct Burst {
    uint64_t afterLooks;
    std::vector<BiosKey> keys;
    bool breakKey = false;
    uint64_t breakAtReading = 0;  // 0: with the burst
};

class WindowLikeMachine : public HeadlessMachine {
  public:
    WindowLikeMachine(std::vector<Burst> bursts, KeyRecorder& recorder,
                      StreamPublisher* publisher = nullptr)
        : HeadlessMachine({}), bursts_(std::move(bursts)) {
        recording_.Watch(&recorder);
        recording_.Watch(publisher);
    }

    TimeOfDay Clock() override {
        ++readings_;
        for (const Burst& burst : bursts_)
            if (burst.breakAtReading == readings_) keyboard.NoteBreak();
        return HeadlessMachine::Clock();
    }

    void KeyboardIdle() override {
        ++looks_;
        Deliver();
    }
    void AwaitKey() override {
        if (next_ == bursts_.size()) throw ProgramEnd{kScriptSpentStatus};
        looks_ = std::max(looks_, bursts_[next_].afterLooks);
        Deliver();
    }
    void FoundNoKey() override { recording_.FoundNoKey(); }
    void KeyTaken(BiosKey key) override { recording_.KeyTaken(key); }
    void FoundNoBreak(bool keyWaits) override { recording_.FoundNoBreak(keyWaits); }
    void BreakTaken() override { recording_.BreakTaken(); }
    void GraphicsClosing() override { recording_.GraphicsClosing(video); }
    void ProgramEnded(int status) override { recording_.ProgramEnded(status, keyboard, video); }

  private:
    void Deliver() {
        // A loop, so that several bursts that are due together all arrive, in order. next_ only
        // moves forward, so no burst is delivered twice.
        for (; next_ < bursts_.size() && bursts_[next_].afterLooks <= looks_; ++next_) {
            for (BiosKey key : bursts_[next_].keys) keyboard.Push(key);  // full: dropped
            if (bursts_[next_].breakKey) keyboard.NoteBreak();
        }
    }

    std::vector<Burst> bursts_;
    size_t next_ = 0;
    uint64_t looks_ = 0;
    uint64_t readings_ = 0;
    LookHandOff recording_;
};

struct Outcome {
    int status = 0;
    TextScreen text;
    bool graphicsShown = false;
    std::vector<uint8_t> pixels;
    std::optional<std::string> settings;
};

Outcome Finish(Machine& machine, int status) {
    Outcome outcome;
    outcome.status = status;
    // Held while the screen and the picture are copied, so that both come from one moment.
    auto lock = machine.video.Lock();
    outcome.text = machine.video.text;
    outcome.graphicsShown = machine.video.graphicsShown;
    outcome.pixels = machine.video.graphics.pixels;
    // Read after the run, so a file that the program saved is part of the comparison; it stays
    // empty if there is no file.
    outcome.settings = ReadFileBytes(kSettingsFileName);
    return outcome;
}

constexpr const char* kRecording = "run.keys";

// The recording's text.
std::string ReadBack() { return ReadFileBytes(kRecording).value_or("(none)"); }

// The version and time are fixed texts, so the tests can spell out the exact header they expect.
std::string Header(const char* program, const std::optional<std::string>& settings) {
    return RecordingHeader({program, "9.9", "now", settings, ""});
}

void Start(KeyRecorder& recorder) {
    const Expected<void> started = recorder.Start();
    ASSERT_TRUE(started) << started.error();
}

struct Case {
    const char* name;
    ProgramBody body;
    std::optional<std::string> settings;
    std::vector<Burst> bursts;
};

const std::string kSettings = SettingsFileBytes(
    "vga", {'w', 'd', 's', 'a', 72, 77, 80, 75, 'i', 'l', 'k', 'j', '8', '6', '5', '4'});

std::vector<Case> Cases() {
    return {
        {"a round steered by bursts of keys, then the break with keys still waiting",
         KormivexMain,
         kSettings,
         {{0, Chars("2\r")},
          {30, Chars("da")},
          {31, {Char('w'), {0, 77}, Char('d')}},
          {400, Chars("sa")},
          {401, Chars("w"), true}}},
        {"a round ended, the results, more keys than the buffer holds, then the break there",
         KormivexMain,
         kSettings,
         {{0, Chars("2\r")},
          {60, Chars("a")},
          {2000, Chars("xxxxxxxxxxxxxxxxxxxx ")},
          {2100, Chars(" ")},
          {2400, Chars("d")},
          {900000, {}, true}}},
        {"the break during the speed test, acted on at the first text write after it",
         KormivexMain,
         kSettings,
         {{0, Chars("2\r")}, {900000, {}, false, 800}}},
        {"the game without settings: the key that ends it is found, never taken",
         KormivexMain,
         std::nullopt,
         {{5000, Chars("q")}}},
        {"the editor: keys captured, a line typed ahead, saved",
         KxcfgMain,
         kSettings,
         {{0, Chars("1\r")}, {700, {{0, 72}}}, {800, Chars("dsa0")}, {900, Chars("\r")}}},
    };
}

// GoogleTest finds this by the argument's type and uses it to print the parameter; without it a
// failure would show raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RecordedRun : public ::testing::TestWithParam<Case> {};

TEST_P(RecordedRun, ReplaysAndFollowsToTheSameEnd) {
    const Case& c = GetParam();
    TempDirGuard dir;
    auto setUp = [&] {
        std::remove(kSettingsFileName);
        if (c.settings) WriteFileBytes(kSettingsFileName, *c.settings);
    };

    setUp();
    KeyRecorder recorder(kRecording, Header("test", c.settings), "test");
    Start(recorder);
    StreamFollower follower;
    StreamPublisher publisher(std::nullopt, [&](const net::Message& m) { follower.Take(m); });
    WindowLikeMachine live(c.bursts, recorder, &publisher);
    std::ostringstream out;
    const Outcome recorded = Finish(live, RunProgram(live, out, c.body));
    const std::string recording = ReadBack();
    EXPECT_FALSE(RecordingRefusal(recording)) << *RecordingRefusal(recording);
    ASSERT_NE(recorded.status, HeadlessMachine::kScriptSpentStatus) << recording;

    setUp();
    HeadlessOptions options;
    options.keys = ParseKeyScript(recording);
    HeadlessMachine replay(std::move(options));
    const Outcome replayed = Finish(replay, RunProgram(replay, out, c.body));

    setUp();
    follower.Close();
    HeadlessOptions following;
    following.follower = &follower;
    HeadlessMachine followingMachine(std::move(following));
    const Outcome followed = Finish(followingMachine, RunProgram(followingMachine, out, c.body));

    SCOPED_TRACE(recording);
    for (const Outcome* other : {&replayed, &followed}) {
        SCOPED_TRACE(other == &replayed ? "the replay" : "the follower");
        EXPECT_EQ(other->status, recorded.status);
        EXPECT_EQ(Rows(other->text), Rows(recorded.text));
        EXPECT_TRUE(other->text == recorded.text) << "the cursor or the colours";
        EXPECT_EQ(other->graphicsShown, recorded.graphicsShown);
        EXPECT_TRUE(other->pixels == recorded.pixels);
        EXPECT_EQ(other->settings, recorded.settings);
    }
    EXPECT_EQ(follower.Mismatches(), std::vector<std::string>{});
}

// Numbered names, because the case names hold spaces and commas, which GoogleTest does not allow
// in a test's name.
INSTANTIATE_TEST_SUITE_P(Cases, RecordedRun, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(KeyRecorder, WritesAHeaderWaitsKeysAndTheEnd) {
    TempDirGuard dir;
    {
        KeyRecorder recorder(kRecording,
                             RecordingHeader({"kormivex", "1.2.3", "2026-01-02 03:04:05 UTC",
                                              std::string("vga\r\n\x00\xff", 7), ""}),
                             "kormivex");
        EXPECT_FALSE(ReadFileBytes(kRecording)) << "made before Start";
        Start(recorder);
        recorder.KeyTaken(Char('2'));
        for (int i = 0; i < 3; ++i) recorder.FoundNoKey();
        recorder.KeyTaken({0, 72});
        recorder.KeyTaken({0, 0});  // the break's own word: the break is recorded instead
        recorder.FoundNoKey();
        recorder.BreakTaken(3);  // at the third look for it since that empty look
        recorder.ProgramEnded(255, std::nullopt, 0);
        recorder.KeyTaken(Char('x'));  // nothing after the end
        EXPECT_FALSE(recorder.Failed());
    }
    EXPECT_EQ(ReadBack(),
              "# key recording, format 2, by kormivex 1.2.3\n"
              "# kormivex, recorded 2026-01-02 03:04:05 UTC\n"
              "# kormivex.cfg: 7667610d0a00ff\n"
              "'2'\n"
              "wait 3 up\n"
              "wait 1 break@3\n"
              "# ended with status 255\n");
}

TEST(KeyRecorder, AnEndAtOnceKeepsTheLooksSinceTheLastKey) {
    TempDirGuard dir;
    KeyRecorder recorder(kRecording, Header("kxcfg", std::nullopt), "kxcfg");
    Start(recorder);
    recorder.FoundNoKey();
    recorder.FoundNoKey();
    recorder.EndAtOnce("the window was closed");
    recorder.FoundNoKey();
    recorder.ProgramEnded(0, Char('a'), 0);
    EXPECT_EQ(ReadBack(),
              "# key recording, format 2, by kxcfg 9.9\n# kxcfg, recorded now\n"
              "# kormivex.cfg: missing\nwait 2\n# the window was closed here\n");
}

// A write that fails (a full device, the file size limit) is told once, with the file and the
// reason; the recording keeps its whole lines before it and takes nothing after, and one whose
// header does not fit leaves no file that was not there before.
TEST(KeyRecorder, AFailedWriteIsToldOnceAndLeavesOnlyWholeLines) {
    TempDirGuard dir;
    const std::string header = Header("kormivex", std::nullopt);
    struct Case {
        const char* path;
        rlim_t sizeLimit;  // RLIM_INFINITY: none
        const char* reason;
        bool there;        // a file of that name was there before
        std::string left;  // what ReadBack gives after
    };
    const Case cases[] = {
        {"/dev/full", RLIM_INFINITY, "No space left on device", true, ""},
        {kRecording, header.size() + 4, "File too large", false, header},
        // Just short of the header: the captured standard error is a file under the same limit,
        // which the message must fit.
        {kRecording, header.size() - 1, "File too large", false, "(none)"},
        {kRecording, header.size() - 1, "File too large", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " limit " + std::to_string(c.sizeLimit) +
                     (c.there ? " there before" : ""));
        std::remove(kRecording);
        if (c.there && c.path == std::string(kRecording))
            WriteFileBytes(kRecording, "an old recording\n");
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        limited.rlim_cur = c.sizeLimit;
        setrlimit(RLIMIT_FSIZE, &limited);
        testing::internal::CaptureStderr();
        bool failed;
        {
            KeyRecorder recorder(c.path, header, "kormivex");
            Start(recorder);
            for (int i = 0; i < 12345; ++i) recorder.FoundNoKey();
            recorder.KeyTaken(Char('a'));
            recorder.KeyTaken(Char('b'));
            recorder.ProgramEnded(0, std::nullopt, 0);
            failed = recorder.Failed();
        }
        const std::string told = testing::internal::GetCapturedStderr();
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
        EXPECT_TRUE(failed);
        EXPECT_EQ(told, "kormivex: cannot write the recording " + std::string(c.path) + ": " +
                            c.reason + "\n");
        if (c.path == std::string(kRecording))
            EXPECT_EQ(ReadBack(), c.left);
        else
            EXPECT_EQ(access(c.path, F_OK), 0) << "a device the recording did not make is kept";
    }
}

// A wait longer than one item holds (a minute of an idle window can pass 2^32 - 1 looks)
// is written as several that read back to the same total.
TEST(KeyScriptWaits, ReadBackToTheSameTotalPastWhatOneWaitHolds) {
    constexpr uint64_t kMostInOneWait = 4294967295;
    // Values on both sides of the limit, exact multiples of it, and totals that need several items
    // with a remainder.
    const uint64_t cases[] = {1,
                              kMostInOneWait - 1,
                              kMostInOneWait,
                              kMostInOneWait + 1,
                              2 * kMostInOneWait,
                              2 * kMostInOneWait + 7,
                              5 * kMostInOneWait + 123456789};
    for (uint64_t looks : cases) {
        SCOPED_TRACE(looks);
        uint64_t total = 0;
        const std::vector<ScriptItem> items = ParseKeyScript(KeyScriptWaits(looks)).items;
        for (const ScriptItem& item : items) {
            EXPECT_EQ(item.kind, ScriptItem::Kind::Wait);
            // Exact multiples must not end in an empty wait.
            EXPECT_GT(item.count, 0u);
            total += item.count;
        }
        EXPECT_EQ(total, looks);
        // Division rounded up, the fewest items that can hold the total: the limit plus 1 needs 2,
        // and twice the limit plus 7 needs 3.
        EXPECT_EQ(items.size(), (looks + kMostInOneWait - 1) / kMostInOneWait);
    }
    EXPECT_EQ(KeyScriptWaits(0), "");
}

// Every key word a program can take is written as a token that reads back as that word.
TEST(KeyScriptToken, ReadsBackAsTheSameKeyForEveryWord) {
    for (int ch = 0; ch < 256; ++ch) {
        const BiosKey key = ch == 0 ? BiosKey{0, 1} : Char(static_cast<char>(ch));
        // For a character the loop runs once, with scan code 0. For character 0 it goes through
        // scan codes 1 to 255, leaving out {0, 0}, the word a break leaves. That makes 255 + 255 =
        // 510 words.
        for (int scan = ch == 0 ? 1 : 0; scan < (ch == 0 ? 256 : 1); ++scan) {
            const BiosKey word = ch == 0 ? BiosKey{0, static_cast<uint8_t>(scan)} : key;
            const KeyScript script = ParseKeyScript(KeyScriptToken(word));
            // Compares the whole list, so a token that parsed into two keys, or into none, would
            // fail as well.
            EXPECT_EQ(script.keys, std::vector<BiosKey>{word}) << KeyScriptToken(word);
        }
    }
}

}  // namespace

namespace {

TEST(KeyScriptBreak, ReadsBackAsTheBreakAtTheSamePlace) {
    for (uint32_t check : {1u, 2u, 3u, 1000u, UINT32_MAX}) {
        const KeyScript script = ParseKeyScript(KeyScriptBreak(check));
        ASSERT_EQ(script.items.size(), 1u) << KeyScriptBreak(check);
        EXPECT_EQ(script.items[0].kind, ScriptItem::Kind::Break);
        EXPECT_EQ(script.items[0].count, check) << KeyScriptBreak(check);
    }
}

}  // namespace
