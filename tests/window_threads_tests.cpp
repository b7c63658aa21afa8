// The window's machine with both of its threads running their real code: the program's
// thread and the window's thread, which takes SDL events, fills the keyboard buffer and
// presents the video memory. SDL's dummy video driver stands in for a display, and the keys
// are SDL events pushed as a window system would send them. Run under ThreadSanitizer too.

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "dos/dos.h"
#include "dos/program.h"
#include "machines/window/run_in_window.h"
#include "net/messages.h"
#include "netplay/stream_publisher.h"
#include "settings/settings.h"
#include "tests/support/headless_run.h"

// The save's fsync, taken over (this executable's definition comes before the C library's) so
// a test can act while the save is under way: its temporary file is written, not yet renamed.
namespace {
void (*whileSaving)() = nullptr;
}  // namespace

extern "C" int fsync(int fd) {
    if (auto act = whileSaving) {
        whileSaving = nullptr;
        act();
    }
    static auto* real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

namespace {

void UseDummyVideo() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

SDL_Event KeyEvent(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event TextEvent(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    return event;
}

// Puts the events of one key into SDL's queue at once, as one batch.
void Push(std::vector<SDL_Event> events) {
    ASSERT_EQ(SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_ADDEVENT, 0, 0),
              static_cast<int>(events.size()))
        << SDL_GetError();
}

// A letter key: down, the text it types, up.
void PushLetter(char letter) {
    const auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letter - 'a'));
    const char text[2] = {letter, 0};
    Push({KeyEvent(SDL_KEYDOWN, scancode, letter), TextEvent(text),
          KeyEvent(SDL_KEYUP, scancode, letter)});
}

void PushKey(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    Push({KeyEvent(SDL_KEYDOWN, scancode, sym, mod), KeyEvent(SDL_KEYUP, scancode, sym, mod)});
}

// ---- Keys and the screen, across the two threads -------------------------------------------

std::vector<uint8_t> readKeys;
constexpr int kRounds = 40;

// Types each key into the window and reads it back, writing on the screen all the while the
// window's thread presents it.
void TypeAndReadBack(Dos& dos) {
    for (int round = 0; round < kRounds; ++round) {
        const char letter = static_cast<char>('a' + round % 26);
        PushLetter(letter);
        PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
        PushKey(SDL_SCANCODE_UP, SDLK_UP);
        for (int i = 0; i < 4; ++i) {
            dos.Write("key ");
            dos.Write(round);
            dos.Write(": ");
            readKeys.push_back(dos.ReadKey());
            dos.WriteLn();
        }
    }
}

TEST(WindowThreads, KeysFromWindowEventsReachTheProgramInOrderWhileTheScreenIsShown) {
    UseDummyVideo();
    readKeys.clear();
    EXPECT_EQ(RunInWindow("kx_window_threads_tests", ProgramOnMachine(TypeAndReadBack)), 0);

    std::vector<uint8_t> expected;
    for (int round = 0; round < kRounds; ++round)
        expected.insert(expected.end(), {static_cast<uint8_t>('a' + round % 26), 13, 0, 72});
    EXPECT_EQ(readKeys, expected);
}

// The break key comes from the window's thread while the program waits for a key.
void WaitForAKey(Dos& dos) {
    dos.WriteLn("waiting");
    PushKey(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL);
    dos.ReadKey();
    dos.WriteLn("the key came");
}

TEST(WindowThreads, TheBreakKeyEndsAProgramWaitingForAKey) {
    UseDummyVideo();
    EXPECT_EQ(RunInWindow("kx_window_threads_tests", ProgramOnMachine(WaitForAKey)), 255);
}

// ---- A network game's host: remote keys from the window's thread, the stream from the program's

constexpr uint8_t kRemoteKeys[] = {'w', 'd', 's', 'a'};

void ReadRemoteKeys(Dos& dos) {
    for (size_t i = 0; i < std::size(kRemoteKeys); ++i) readKeys.push_back(dos.ReadKey());
    dos.Exit(3);
}

TEST(WindowThreads, RemoteKeysComeFromTheWindowsThreadAndTheStreamTellsWhatTheProgramTook) {
    UseDummyVideo();
    readKeys.clear();
    std::vector<net::Message> stream;
    StreamPublisher publisher(
        std::nullopt, [&stream](const net::Message& message) { stream.push_back(message); });
    WindowOptions options;
    options.publisher = &publisher;
    // One key at each frame, as the relay's messages come in.
    size_t served = 0;
    const std::thread::id programStarter = std::this_thread::get_id();
    bool onTheWindowsThread = true;
    options.remoteKeys = [&](Keyboard& keyboard) {
        onTheWindowsThread = onTheWindowsThread && std::this_thread::get_id() == programStarter;
        if (served < std::size(kRemoteKeys)) keyboard.Push({kRemoteKeys[served++], 0});
    };
    EXPECT_EQ(RunInWindow("kx_window_threads_tests", ProgramOnMachine(ReadRemoteKeys),
                          std::move(options)),
              3);

    EXPECT_TRUE(onTheWindowsThread);
    EXPECT_EQ(readKeys, std::vector<uint8_t>(std::begin(kRemoteKeys), std::end(kRemoteKeys)));
    std::vector<net::Message> keys;
    for (const net::Message& message : stream)
        if (std::holds_alternative<net::Key>(message)) keys.push_back(message);
    ASSERT_EQ(keys.size(), std::size(kRemoteKeys));
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(std::get<net::Key>(keys[i]).ch, kRemoteKeys[i]);
    ASSERT_FALSE(stream.empty());
    EXPECT_TRUE(std::holds_alternative<net::Start>(stream.front()));
    ASSERT_TRUE(std::holds_alternative<net::End>(stream.back()));
    EXPECT_EQ(std::get<net::End>(stream.back()).status, 3);
}

// ---- Closing the window while the settings are saved ----------------------------------------

using KeyList = std::array<uint8_t, 16>;
constexpr KeyList kOldKeys = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H',
                              'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};
constexpr KeyList kNewKeys = {'w', 'd', 's', 'a', 'i', 'l', 'k', 'j',
                              't', 'h', 'g', 'f', '8', '6', '5', '4'};

void SaveNewKeys(Dos& dos) {
    Settings settings;
    settings.modeName = "vga";
    for (int p = 1; p <= 4; ++p)
        for (int d = Up; d <= Left; ++d) settings.keys[p][d] = kNewKeys[4 * (p - 1) + d - 1];
    SaveSettings(settings, dos);
    dos.Exit(0);
}

// The window is closed, or the process is told to stop by a signal, while the new file is
// written and not yet in place. The process ends at once, but only once the save is done:
// the new file is whole and the temporary file is gone.
struct StopCase {
    const char* name;
    void (*stop)();
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StopDuringASave : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopDuringASave, EndsTheProgramOnceTheFileIsReplaced) {
    TempDirGuard dir;
    WriteFileBytes(kSettingsFileName, SettingsFileBytes("ega", kOldKeys));

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        UseDummyVideo();
        static void (*stop)() = GetParam().stop;
        whileSaving = [] {
            stop();
            // Time enough for the window's thread, or the signals', to end the process.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        };
        _exit(RunInWindow("kx_window_threads_tests", ProgramOnMachine(SaveNewKeys)) == 0 ? 0 : 98);
    }
    int waitStatus = 0;
    ASSERT_EQ(waitpid(child, &waitStatus, 0), child);
    ASSERT_TRUE(WIFEXITED(waitStatus));
    EXPECT_EQ(WEXITSTATUS(waitStatus), 255);  // stopped from outside, not the program's end
    EXPECT_EQ(ReadFileBytes(kSettingsFileName), SettingsFileBytes("vga", kNewKeys));
    EXPECT_EQ(DirectoryNames("."), std::vector<std::string>{kSettingsFileName});
}

const StopCase kStops[] = {
    {"WindowClosed",
     [] {
         SDL_Event close{};
         close.type = SDL_QUIT;
         SDL_PushEvent(&close);
     }},
    {"Sigterm", [] { kill(getpid(), SIGTERM); }},
    {"Sigint", [] { kill(getpid(), SIGINT); }},
    {"Sighup", [] { kill(getpid(), SIGHUP); }},
};

INSTANTIATE_TEST_SUITE_P(Stops, StopDuringASave, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
