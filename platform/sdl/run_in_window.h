#pragma once
// Runs a DOS program in a window of its own: the window is its screen and keyboard. The only
// way into the SDL machine; it shows nothing of SDL.

#include "platform/program.h"

// How the window shows the program; chosen on the command line.
struct WindowOptions {
    bool fullscreen = false;      // start in full screen (Alt+Enter still switches)
    bool integerScaling = false;  // whole-factor scaling only, black around
};

// Opens a window titled `programName`, runs `body` on it and gives the program's exit status
// once the window has shown its last screen. Closing the window (or SIGINT, SIGTERM, SIGHUP) ends
// the process at once with status 255. With no display to open a window on: a message on stderr and
// status 1.
int RunInWindow(const char* programName, ProgramBody body, const WindowOptions& options = {});
