#pragma once
// The entry of a program in its window: reads the command line, enters the per-user folder if
// asked (or, installed, when the folder it starts in has no settings file), reads the settings
// file once (for the pads and a recording's header), prepares a recording or a replay, and
// runs the program on the window's machine, which shows the program's report (what it wrote to
// standard output) when it ends with an error.

#include "dos/program.h"
#include "machines/window/run_in_window.h"

struct WindowEntry {
    const char* program;
    ProgramBody body;
    // Whether the game controllers steer, with the steering keys of the settings file.
    bool padsSteer;
    // Whether it plays network games (--host, --join).
    bool networkPlay;
    // Whether this is the installed program rather than the build tree's (RunsInUserFolder).
    bool installed;
    // The window's class, the desktop entry's StartupWMClass, and its icon.
    const char* windowClass;
    const WindowIcon* icon;
};

// The program's exit status; 0 after --help; 2, before any window opens, for a command line it
// does not take, a recording it cannot read (or that is no key script, or one it refuses) or
// a recording target that is the settings file, a room the relay of --host does not open or
// the one of --join that cannot be joined (or --host or --join in a build without network
// play); 2 also, once the run ends, when the recording could not be made or written, or a
// followed game was not the host's to the end (a follower otherwise ends with the host's
// status); 1 when the per-user folder cannot be made or entered (said on stderr and, where a
// window opens, in the window until a key).
int RunWindowEntry(const WindowEntry& entry, int argc, char** argv);
