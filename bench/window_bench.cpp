// What the window costs, measured on a real X server (run it under Xvfb, or on a desktop):
//   - presenting: for the text screen and the 640x350, 640x480 and 800x600 graphics screens,
//     changed by the program faster than the display refreshes, so every frame is a new one;
//     the window prints its per-frame costs when the program ends (KX_SDL_STATS);
//   - key latency: from a key sent through the X server (XTEST, as a keyboard's) to its arrival
//     in the program's keyboard buffer, with the window idle and while it presents 800x600
//     frames as fast as the display takes them.
//
//   window_bench [SECONDS-PER-MODE] [KEYS]      (default 3 and 200)

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/percentile.h"
#include "bench/x_test_keys.h"
#include "dos/dos.h"
#include "dos/program.h"
#include "machines/window/run_in_window.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kTitle = "window_bench";

double secondsPerMode = 3;
int keyCount = 200;
// How long a key may take to reach the program before the measurement is given up: far beyond
// any latency worth measuring, so only a window that never gets the keys meets it.
constexpr auto kKeyTimeout = std::chrono::seconds(2);
constexpr int kFailedStatus = 1;

// Keeps the window's picture changing for a while: the text screen is written to, or a
// framebuffer of the given size gets a moving bar.
void ChangeScreen(Dos& dos, int width, int height, double seconds) {
    Video& video = dos.GetMachine().video;
    if (width > 0) {
        auto lock = video.Lock();
        Framebuffer& fb = video.graphics;
        fb.width = width;
        fb.height = height;
        fb.maxColor = 15;
        for (int i = 0; i < 16; ++i) fb.palette[i] = (i * 0x111111) & 0xFFFFFF;
        fb.pixels.assign(static_cast<size_t>(width) * height, 1);
        video.graphicsShown = true;
        ++video.changes;
    }
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (int step = 0; Clock::now() < end; ++step) {
        if (width > 0) {
            auto lock = video.Lock();
            Framebuffer& fb = video.graphics;
            const int x = step % width;
            for (int y = 0; y < height; ++y)
                fb.At(x, y) = static_cast<uint8_t>(step / width % 15 + 1);
            ++video.changes;
        } else {
            dos.WriteChar(static_cast<uint8_t>('A' + step % 26));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (width > 0) {
        auto lock = video.Lock();
        video.graphicsShown = false;
        ++video.changes;
    }
}

struct Latencies {
    std::vector<double> us;
    void Print(const char* what) {
        if (us.empty()) return;
        std::sort(us.begin(), us.end());
        std::printf(
            "key latency, %s: %zu keys, median %.0f us, 90%% %.0f us, max %.0f us, min %.0f us\n",
            what, us.size(), Percentile(us, 0.5), Percentile(us, 0.9), us.back(), us.front());
    }
};

// Sends keys through XTEST and times each until the program's buffer has it; `busy` keeps an
// 800x600 picture changing meanwhile. A key that does not arrive within kKeyTimeout ends the
// benchmark with a message and status 1.
void MeasureKeys(Dos& dos, bool busy, Latencies& out) {
    const FakeKeyEvent fake = LoadFakeKeyEvent();
    if (!fake) {
        std::printf("key latency: libXtst.so.6 not found, not measured\n");
        return;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_bench: cannot open the X display to send keys\n");
        dos.Exit(kFailedStatus);
    }
    Window window = FindWindowTitled(display, DefaultRootWindow(display), kTitle);
    if (window) XSetInputFocus(display, window, RevertToParent, CurrentTime);
    const unsigned keycode = XKeysymToKeycode(display, XK_a);
    Keyboard& keyboard = dos.GetMachine().keyboard;
    Video& video = dos.GetMachine().video;
    if (busy) {
        auto lock = video.Lock();
        video.graphics.width = 800;
        video.graphics.height = 600;
        video.graphics.pixels.assign(800 * 600, 1);
        video.graphicsShown = true;
        ++video.changes;
    }
    for (int i = 0, column = 0; i < keyCount; ++i) {
        const auto sent = Clock::now();
        fake(display, keycode, True, CurrentTime);
        XFlush(display);
        // Busy, the picture changes every millisecond, as a fast game's frames do; between
        // changes the program only looks at the keyboard, as between a game's frames.
        auto nextChange = Clock::now();
        while (!keyboard.HasKey()) {
            if (Clock::now() - sent > kKeyTimeout) {
                fake(display, keycode, False, CurrentTime);
                XCloseDisplay(display);
                std::fprintf(
                    stderr,
                    "window_bench: key %d of %d did not reach the program within %lld s%s\n", i + 1,
                    keyCount, static_cast<long long>(kKeyTimeout.count()),
                    window ? "" : " (no window titled window_bench to focus)");
                dos.Exit(kFailedStatus);
            }
            if (busy && Clock::now() >= nextChange) {
                auto lock = video.Lock();
                for (int y = 0; y < 600; ++y) video.graphics.At(column, y) ^= 3;
                column = (column + 1) % 800;
                ++video.changes;
                nextChange += std::chrono::milliseconds(1);
            }
        }
        const auto arrived = Clock::now();
        keyboard.Take();
        fake(display, keycode, False, CurrentTime);
        XFlush(display);
        out.us.push_back(std::chrono::duration<double, std::micro>(arrived - sent).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + i % 7));  // no beat with frames
    }
    if (busy) {
        auto lock = video.Lock();
        video.graphicsShown = false;
        ++video.changes;
    }
    XCloseDisplay(display);
}

void Bench(Dos& dos) {
    ChangeScreen(dos, 0, 0, secondsPerMode);
    ChangeScreen(dos, 640, 350, secondsPerMode);
    ChangeScreen(dos, 640, 480, secondsPerMode);
    ChangeScreen(dos, 800, 600, secondsPerMode);
    Latencies idle, busy;
    MeasureKeys(dos, false, idle);
    MeasureKeys(dos, true, busy);
    idle.Print("window idle");
    busy.Print("window presenting 800x600 frames");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) secondsPerMode = std::atof(argv[1]);
    if (argc > 2) keyCount = std::atoi(argv[2]);
    setenv("KX_SDL_STATS", "1", 1);
    return RunInWindow(kTitle, ProgramOnMachine(Bench));
}
