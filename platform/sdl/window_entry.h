#pragma once
// The entry of a program in its window: reads the command line, prepares a recording or a
// replay, and runs the program. The only way into the SDL machine; it shows nothing of SDL.

#include <optional>

#include "platform/program.h"
#include "platform/sdl/pad_steering.h"

struct WindowEntry {
    const char* program;
    ProgramBody body;
    const char* settingsFile;  // its bytes go into a recording's header
    // The keys the game controllers press; none: the pads steer nobody.
    std::optional<SteeringKeys> padKeys;
};

// The program's exit status; 0 after --help; 2, before any window opens, for a command line it
// does not take or a recording it cannot read (or that is no key script) or write.
int RunWindowEntry(const WindowEntry& entry, int argc, char** argv);
