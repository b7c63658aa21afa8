#pragma once
// The entry of a program in its window: reads the command line, enters the per-user folder if
// asked, reads the settings file once (for the pads and a recording's header), prepares a
// recording or a replay, and runs the program on the window's machine.

#include "dos/program.h"

struct WindowEntry {
    const char* program;
    ProgramBody body;
    // Whether the game controllers steer, with the steering keys of the settings file.
    bool padsSteer;
};

// The program's exit status; 0 after --help; 2, before any window opens, for a command line it
// does not take, a recording it cannot read (or that is no key script, or one it refuses) or
// a recording target that is the settings file; 2 also, once the run ends, when the recording
// could not be made or written; 1 when --user-folder's folder cannot be made or entered.
int RunWindowEntry(const WindowEntry& entry, int argc, char** argv);
