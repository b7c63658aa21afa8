#pragma once
// The entry of a program in its window: reads the command line, prepares a recording or a
// replay, and runs the program. The only way into the SDL machine; it shows nothing of SDL.

#include <optional>
#include <string>

#include "platform/program.h"
#include "platform/sdl/pad_steering.h"

// The steering keys a settings file's bytes give (none for a missing file).
using SettingsKeysOf = std::optional<SteeringKeys> (*)(const std::optional<std::string>& bytes);

struct WindowEntry {
    const char* program;
    ProgramBody body;
    const char* settingsFile;  // its bytes go into a recording's header
    // The keys the game controllers press, from the settings file; null: pads steer nobody.
    SettingsKeysOf padKeys;
};

// The program's exit status; 0 after --help; 2, before any window opens, for a command line it
// does not take or a recording it cannot read (or that is no key script) or write; 1 when
// --user-folder's folder cannot be made or entered.
int RunWindowEntry(const WindowEntry& entry, int argc, char** argv);
