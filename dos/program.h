#pragma once
// Runs a DOS program on a machine from start to end and gives its exit status, whichever way
// it ended: its own exit, a run-time error or the break key.

#include <iosfwd>

#include "dos/dos.h"

using ProgramBody = void (*)(Dos& dos);

int RunProgram(Machine& machine, std::ostream& standardOutput, ProgramBody body);

// What a machine's runner takes to run `body`: RunProgram with `standardOutput` (which must
// outlive the run), the process's own unless told.
ProgramRun ProgramOnMachine(ProgramBody body, std::ostream& standardOutput);
ProgramRun ProgramOnMachine(ProgramBody body);
