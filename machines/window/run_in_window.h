#pragma once
// Runs a DOS program in a window of its own: the window is its screen and keyboard. The only
// way into the SDL machine; it shows nothing of SDL.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "host/output_copy.h"
#include "netplay/stream_follower.h"
#include "netplay/stream_publisher.h"
#include "pc/keyboard/pad_steering.h"
#include "pc/machine.h"
#include "pc/scripts/key_recorder.h"
#include "pc/scripts/key_script.h"

// A key's place (pc/keyboard/hid_usage.h), declared only: that header's HidUsage::None cannot
// follow X11's headers, which define None, and this one may.
enum class HidUsage : uint8_t;

// The name of the thread the program runs on, as the system shows it.
inline constexpr const char* kProgramThreadName = "kx-program";

// A window's icon: 16 x 16 colour numbers of the PC's standard colours, row by row.
inline constexpr int kWindowIconSize = 16;
using WindowIcon = std::array<uint8_t, kWindowIconSize * kWindowIconSize>;

// How the window shows and runs the program; chosen on the command line and by the entry.
struct WindowOptions {
    bool fullscreen = false;      // start in full screen (Alt+Enter still switches)
    bool integerScaling = false;  // rows at whole factors (Scaling::WholeFactor), black around
    // Records the keys the program takes, if given.
    KeyRecorder* recorder = nullptr;
    // The recorded keys the program is given instead of the keyboard's, which then only
    // breaks in (Ctrl+Break); a recording that stops short ends the program as closing did.
    std::optional<KeyScript> replay;
    // Called once the window is open, right before the program starts (a recording is made
    // then, not before); a status it gives ends the run there instead, with that status.
    std::function<std::optional<int>()> beforeProgram;
    // The keys the game controllers press for each player; without them pads steer nobody.
    std::optional<SteeringKeys> padKeys;
    // A network game's host: `publisher` publishes what the program takes from the keyboard
    // and each round's picture (on the program's thread); `remoteKeys` puts the remote
    // players' keys into the keyboard buffer, on the window's thread at each frame, and must
    // not wait. Neither is used with a replay.
    StreamPublisher* publisher = nullptr;
    std::function<void(Keyboard& keyboard)> remoteKeys;
    // A network game's follower: the program's keyboard is the host's stream, `follower`
    // (not with a replay). The window's own keys and pads do not reach the program:
    // `serveFollower`, on the window's thread at each frame, brings the stream to `follower`
    // and is given the keys pressed since, by their places (not their repeats), a pad's push
    // as the key it presses (kFollowerPadKeys); it must not wait.
    StreamFollower* follower = nullptr;
    std::function<void(std::span<const HidUsage> pressed)> serveFollower;
    // The window's title; empty: the program's name. `liveTitle`, if given, is asked at each
    // frame on the window's thread, and a title that changed retitles the window.
    std::string title;
    std::function<std::string()> liveTitle;
    // What the program wrote (its run-time error report), if kept: when it ends with a status
    // but 0 and 255, the window keeps its last screen and shows that report and the status
    // over its bottom rows until a key is pressed or the window is closed.
    const OutputCopy* report = nullptr;
    // The window's class (X11's WM_CLASS, Wayland's app id), which docks match to the desktop
    // entry's StartupWMClass; and its icon. Without them, SDL's own.
    const char* windowClass = nullptr;
    const WindowIcon* icon = nullptr;
};

// Opens a window titled `programName`, runs `run` on it and gives the program's exit status
// once the window has shown its last screen (and the report, as WindowOptions::report says).
// Closing the window (or SIGINT, SIGTERM, SIGHUP) ends the process at once with status 255 (see
// NoteBeforeEndingAtOnce). With no display to open a window on: a message on stderr and status
// 1. The replay is moved into the machine, not copied.
int RunInWindow(const char* programName, const ProgramRun& run, WindowOptions options = {});
