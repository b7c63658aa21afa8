/*
 * Turns the ProgramEnd exceptions that a program's body throws into an exit status, and tells the
 * machine that status last.
 */
#include "dos/program.h"

#include <iostream>

int RunProgram(Machine& machine, std::ostream& standardOutput, ProgramBody body) {
    Dos dos(machine, standardOutput);
    int status = 0;
    try {
        body(dos);
        dos.AtProgramEnd();
    } catch (const ProgramEnd& end) {
        status = end.status;
        // Any status but 255 still goes through the end step, which may itself throw; its status
        // then replaces the first.
        if (status != 255) {
            try {
                dos.AtProgramEnd();
            } catch (const ProgramEnd& breakEnd) {
                status = breakEnd.status;
            }
        }
    }
    machine.ProgramEnded(status);
    return status;
}

ProgramRun ProgramOnMachine(ProgramBody body, std::ostream& standardOutput) {
    return [body, &standardOutput](Machine& machine) {
        return RunProgram(machine, standardOutput, body);
    };
}

ProgramRun ProgramOnMachine(ProgramBody body) { return ProgramOnMachine(body, std::cout); }
