// Key to pixel in the window (run it under Xvfb, or on a desktop): rounds of kormivex for two
// in the 640x480 mode, on the window's machine with its own two threads. A third thread
// presses player 1's keys through the X server (XTEST, as a keyboard's) at random moments,
// turning its head right and up again by turns, and times each press until the X display shows
// the head turned: the first pixel the turn draws, read back from the X server (XGetImage of
// the few places where it can appear) every half millisecond. It follows the head in the video
// memory to know where to look, and answers the player count and each results screen.
//
//   window_key_to_pixel [--condition TEXT] [--no-header] [TURNS]      (default 200)
//
// One table row: the turns timed; how soon the turn was in the video memory (median and 99th
// percentile, looked at between reads of the display); how soon on the display: the least, the
// median, 90th and 99th percentiles and the largest.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "bench/percentile.h"
#include "bench/table_arguments.h"
#include "bench/window_rounds.h"
#include "bench/x_test_keys.h"
#include "dos/dos.h"
#include "dos/program.h"
#include "machines/window/run_in_window.h"
#include "pc/video/screen_picture.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kTitle = "window_key_to_pixel";
constexpr PixelSize kArena{kArenaWidth, 480};

int turnCount = 200;
std::vector<double> latenciesMs;  // to the display
std::vector<double> drawnMs;      // to the video memory
bool failed = false;

struct Point {
    int x = 0;
    int y = 0;
    Point operator+(Point other) const { return {x + other.x, y + other.y}; }
    Point operator*(int times) const { return {x * times, y * times}; }
};
constexpr Point kUp{0, -1};
constexpr Point kRight{1, 0};

// The keys that turn player 1 up and right.
SteeringKeys PlayerOneKeys() {
    SteeringKeys keys{};
    keys[1] = {0, 'w', 'd', 's', 'a'};
    return keys;
}

// A press lands anywhere within a frame (25 ms) and leaves the head time to ride on a few
// pixels in its new direction before the next.
constexpr int kPauseMinUs = 60'000;
constexpr int kPauseMaxUs = 160'000;
constexpr auto kPollPeriod = std::chrono::microseconds(500);
// Far beyond any latency worth measuring: only a window that never shows the turn meets it.
constexpr auto kTurnTimeout = std::chrono::seconds(2);
// The turned pixel is the head plus the new direction, once the key is seen; a key seen a
// frame or more late lets the head ride on in its old direction first.
constexpr int kLateFrames = 3;
// A display pixel at the middle of a picture pixel counts as player 1's colour (green 0xAA)
// from this share of full green on, with less than kOtherShare of red and of blue (the grey of
// text is no green): its neighbours, whose weight there is at most a quarter, stay below it.
constexpr double kGreenShare = 0.4;
constexpr double kOtherShare = 0.25;

// The head's place: from `head` along `direction` as far as player 1's colour goes.
Point FollowHead(Machine& machine, Point head, Point direction) {
    auto lock = machine.video.Lock();
    const Framebuffer& fb = machine.video.graphics;
    if (fb.width != kArena.width) return head;
    for (Point next = head + direction;
         next.x > 0 && next.x < fb.width - 1 && next.y > 0 && next.y < fb.height - 1 &&
         fb.At(next.x, next.y) == kPlayerOneColor;
         next = next + direction)
        head = next;
    return head;
}

// Whether the video memory holds any of `candidates` in player 1's colour.
bool AnyDrawn(Machine& machine, const std::vector<Point>& candidates) {
    auto lock = machine.video.Lock();
    const Framebuffer& fb = machine.video.graphics;
    return fb.width == kArena.width &&
           std::any_of(candidates.begin(), candidates.end(),
                       [&](Point at) { return fb.At(at.x, at.y) == kPlayerOneColor; });
}

// The window's pixels, read back from the X server, and where the picture lies in them.
class WindowPixels {
  public:
    WindowPixels(Display* display, Window window) : display_(display), window_(window) {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        place_ = PlacePicture(kArena, {attributes.width, attributes.height}, Scaling::Sharp).target;
        redMask_ = attributes.visual->red_mask;
        greenMask_ = attributes.visual->green_mask;
        blueMask_ = attributes.visual->blue_mask;
    }

    // The window's pixel at the middle of picture pixel `at`.
    Point OnWindow(Point at) const {
        return {place_.x + static_cast<int>((at.x + 0.5) * place_.width / kArena.width),
                place_.y + static_cast<int>((at.y + 0.5) * place_.height / kArena.height)};
    }

    // The first of `candidates` (picture pixels) that the window shows in player 1's colour,
    // or -1.
    int FirstGreen(const std::vector<Point>& candidates) const {
        Point low = OnWindow(candidates.front()), high = low;
        for (const Point& candidate : candidates) {
            const Point at = OnWindow(candidate);
            low = {std::min(low.x, at.x), std::min(low.y, at.y)};
            high = {std::max(high.x, at.x), std::max(high.y, at.y)};
        }
        XImage* image =
            XGetImage(display_, window_, low.x, low.y, static_cast<unsigned>(high.x - low.x + 1),
                      static_cast<unsigned>(high.y - low.y + 1), AllPlanes, ZPixmap);
        if (!image) return -1;
        int found = -1;
        for (size_t i = 0; i < candidates.size() && found < 0; ++i) {
            const Point at = OnWindow(candidates[i]);
            if (IsPlayerOneColor(XGetPixel(image, at.x - low.x, at.y - low.y)))
                found = static_cast<int>(i);
        }
        XDestroyImage(image);
        return found;
    }

  private:
    static double Share(unsigned long pixel, unsigned long mask) {
        return static_cast<double>(pixel & mask) / static_cast<double>(mask);
    }
    bool IsPlayerOneColor(unsigned long pixel) const {
        return Share(pixel, greenMask_) >= kGreenShare && Share(pixel, redMask_) < kOtherShare &&
               Share(pixel, blueMask_) < kOtherShare;
    }

    Display* display_;
    Window window_;
    PixelRect place_;
    unsigned long redMask_ = 0;
    unsigned long greenMask_ = 0;
    unsigned long blueMask_ = 0;
};

// Presses player 1's keys and times them, until `done`; sets `enough` once turnCount are timed.
// A turn the display never shows ends the measurement (failed).
void PressAndWatch(Machine& machine, const std::atomic<bool>& done, std::atomic<bool>& enough) {
    const FakeKeyEvent fake = LoadFakeKeyEvent();
    Display* display = XOpenDisplay(nullptr);
    const Window window =
        display ? FindWindowTitled(display, DefaultRootWindow(display), kTitle) : 0;
    if (!fake || !window) {
        std::fprintf(stderr, "window_key_to_pixel: %s\n",
                     !fake      ? "libXtst.so.6 not found"
                     : !display ? "cannot open the X display"
                                : "no window titled window_key_to_pixel");
        failed = true;
        enough.store(true);
    } else {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }
    std::mt19937 random(18);
    std::uniform_int_distribution<int> pauseUs(kPauseMinUs, kPauseMaxUs);
    Point head;
    Point direction = kUp;
    bool inRound = false;
    while (!done.load()) {
        const bool shown = RoundShown(machine);
        if (shown && !inRound) {
            head = {kPlayerOneColumn, kPlayerOneStartRow};
            direction = kUp;
        }
        if (!shown && inRound) AnswerResults(machine);
        inRound = shown;
        if (!inRound || enough.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
        head = FollowHead(machine, head, direction);
        const bool up = direction.y != 0;
        const Point turned = up ? kRight : kUp;
        std::vector<Point> candidates;
        for (int late = 0; late <= kLateFrames; ++late)
            candidates.push_back(head + direction * late + turned);
        const WindowPixels pixels(display, window);
        // The display may still show the screen before the round's: a press is timed only from
        // a display that does not show it done already.
        if (pixels.FirstGreen(candidates) >= 0) continue;
        const unsigned keycode = XKeysymToKeycode(display, up ? XK_d : XK_w);
        const auto pressed = Clock::now();
        fake(display, keycode, True, CurrentTime);
        XFlush(display);
        int found = -1;
        std::optional<Clock::time_point> drawn;
        while ((found = pixels.FirstGreen(candidates)) < 0 && RoundShown(machine) &&
               Clock::now() - pressed < kTurnTimeout) {
            if (!drawn && AnyDrawn(machine, candidates)) drawn = Clock::now();
            std::this_thread::sleep_for(kPollPeriod);
        }
        const auto seen = Clock::now();
        fake(display, keycode, False, CurrentTime);
        XFlush(display);
        if (found < 0 && RoundShown(machine)) {
            std::fprintf(stderr, "window_key_to_pixel: the display did not show turn %zu\n",
                         latenciesMs.size() + 1);
            failed = true;
            enough.store(true);
            continue;
        }
        if (found < 0) continue;  // the round ended meanwhile
        latenciesMs.push_back(std::chrono::duration<double, std::milli>(seen - pressed).count());
        drawnMs.push_back(
            std::chrono::duration<double, std::milli>(drawn.value_or(seen) - pressed).count());
        head = candidates[static_cast<size_t>(found)];
        direction = turned;
        if (static_cast<int>(latenciesMs.size()) >= turnCount) enough.store(true);
    }
    if (display) XCloseDisplay(display);
}

void Play(Dos& dos) {
    std::atomic<bool> enough{false};
    PlayWatched(
        dos, 2, PlayerOneKeys(), [&](int) { return !enough.load(); },
        [&](Machine& machine, const std::atomic<bool>& done) {
            PressAndWatch(machine, done, enough);
        });
}

}  // namespace

int main(int argc, char** argv) {
    const TableArguments arguments = ParseTableArguments(argc, argv);
    if (!arguments.numbers.empty()) turnCount = arguments.numbers[0];
    const int status = RunInWindow(kTitle, ProgramOnMachine(Play));
    if (status != 0) return status;
    if (failed || latenciesMs.empty()) return 1;
    std::sort(latenciesMs.begin(), latenciesMs.end());
    std::sort(drawnMs.begin(), drawnMs.end());
    if (arguments.header) {
        std::printf(
            "| condition | turns | in video memory: median, p99 ms | on the display: min ms | "
            "median ms | p90 ms | p99 ms | max ms |\n");
        std::printf("|---|---|---|---|---|---|---|---|\n");
    }
    std::printf("| %s | %zu | %.1f, %.1f | %.1f | %.1f | %.1f | %.1f | %.1f |\n",
                arguments.condition.c_str(), latenciesMs.size(), Percentile(drawnMs, 0.5),
                Percentile(drawnMs, 0.99), latenciesMs.front(), Percentile(latenciesMs, 0.5),
                Percentile(latenciesMs, 0.9), Percentile(latenciesMs, 0.99), latenciesMs.back());
    return 0;
}
