#pragma once
// How a program ends, whichever way: thrown with the exit status by the DOS services (an exit,
// a run-time error, the break key) or by a machine that can go no further (a key script that
// ran out), and caught once, by RunProgram.

struct ProgramEnd {
    int status;
};
