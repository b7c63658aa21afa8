#pragma once
// The seam between the DOS services and what runs them. A machine provides only raw facts:
// key events into the keyboard buffer, a place to show the video memory, the time of day and
// a way to sleep. Everything DOS-like is built above it, once, for every machine.

#include <cstdint>
#include <functional>

#include "pc/clock/time_of_day.h"
#include "pc/keyboard/keyboard.h"
#include "pc/program_end.h"
#include "pc/video/video.h"

class Machine {
  public:
    virtual ~Machine() = default;

    // Filled by the machine, emptied by the program.
    Keyboard keyboard;
    // Written by the program, shown by the machine.
    Video video;

    // The program looks at the keyboard (KeyPressed), before it knows whether a key waits: a
    // machine that models the processor counts what the look costs, and may sleep. Never
    // waits for a key.
    virtual void KeyboardLooked() {}
    // The program looked at the keyboard and found the buffer empty. Never waits.
    virtual void KeyboardIdle() = 0;
    // The program needs a key and the buffer is empty: returns once a key (or a break) is in.
    // Either of these two may instead end the program by throwing ProgramEnd.
    virtual void AwaitKey() = 0;
    virtual TimeOfDay Clock() = 0;
    virtual void Sleep(uint16_t ms) = 0;

    // Whether a graphics mode can be opened at all.
    virtual bool CanShowGraphics() const { return true; }
    // The graphics screen is about to be closed; the framebuffer still holds the picture.
    virtual void GraphicsClosing() {}
    // The program has just run `passes` passes of a busy loop (a frame's delay, or the work a
    // clock reading costs): the work that sets the game's pace, for a machine that counts it.
    virtual void BusyPassesDone(int64_t /*passes*/) {}
    // A file was just replaced: it must be on the machine's lasting storage before the program
    // goes on. Gives 0, or the errno of why the storage refused it (the file as stored before
    // is then what the machine keeps). Files written straight to a disk need nothing more.
    virtual int KeepFiles() { return 0; }
    // The program has ended with `status`; the video memory shows its last screen.
    virtual void ProgramEnded(int /*status*/) {}

    // The program looks whether the break key was noted, where DOS acts on it (a text write, a
    // key read, the program's end), before it knows: a machine whose keyboard is another run's
    // looks notes that run's break here when that run took it here, and may instead end the
    // program by throwing ProgramEnd (that run ended before this point).
    virtual void BreakLooked() {}

    // What the program took from the keyboard, in order, for a machine that records it: a
    // look that found no key, a key word taken from the buffer, a look for the break key that
    // found none (`keyWaits`: a key waits for the program to read it next, in the buffer or as
    // the second half of an extended key), the break key acted on.
    virtual void FoundNoKey() {}
    virtual void KeyTaken(BiosKey /*key*/) {}
    virtual void FoundNoBreak(bool /*keyWaits*/) {}
    virtual void BreakTaken() {}
};

// A program run from start to end on a machine, giving its exit status: what a machine's
// runner runs on the program's thread. The entries make it from the DOS layer's RunProgram
// and a program body, so no machine needs to know the DOS layer.
using ProgramRun = std::function<int(Machine& machine)>;
