#pragma once
// Runs a DOS program in a window of its own: the window is its screen and keyboard. The only
// way into the SDL machine; it shows nothing of SDL.

#include <functional>
#include <optional>

#include "pc/key_recorder.h"
#include "pc/key_script.h"
#include "pc/machine.h"
#include "pc/pad_steering.h"

// The name of the thread the program runs on, as the system shows it.
inline constexpr const char* kProgramThreadName = "kx-program";

// How the window shows and runs the program; chosen on the command line.
struct WindowOptions {
    bool fullscreen = false;      // start in full screen (Alt+Enter still switches)
    bool integerScaling = false;  // whole-factor scaling only, black around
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
};

// Opens a window titled `programName`, runs `run` on it and gives the program's exit status
// once the window has shown its last screen. Closing the window (or SIGINT, SIGTERM, SIGHUP) ends
// the process at once with status 255 (see NoteBeforeEndingAtOnce). With no display to open a
// window on: a message on stderr and status 1. The replay is moved into the machine, not copied.
int RunInWindow(const char* programName, const ProgramRun& run, WindowOptions options = {});
