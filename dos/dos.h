#pragma once
// The DOS services a program runs on: the text console, the keyboard as a program's console
// calls read it, the integer line input, the clock, the break key, the run-time error report and
// the program's end. Built once on top of any Machine.

#include <array>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "pc/machine.h"

class Dos {
  public:
    // Console set-up: 80x25 text in light grey on black, break key armed. The run-time error
    // report goes to `standardOutput`.
    Dos(Machine& machine, std::ostream& standardOutput);

    Machine& GetMachine() { return machine_; }

    void ClrScr();
    void Write(std::string_view text);
    // Numbers in decimal. A byte is no number here: write it with WriteChar.
    template <std::integral Number>
    requires(!std::same_as<Number, char> && !std::same_as<Number, signed char> &&
             !std::same_as<Number, unsigned char>) void Write(Number number) {
        WriteNumber(static_cast<int64_t>(number));
    }
    void WriteChar(uint8_t byte);
    // Writes each part in turn, then CR LF.
    template <class... Parts>
    void WriteLn(const Parts&... parts) {
        (Write(parts), ...);
        Write("\r\n");
    }

    // True while a key byte waits; never waits and never takes a key.
    bool KeyPressed();
    // One key byte, waiting if none: a character code, or 0 and then the key's scan code.
    uint8_t ReadKey();
    // Reads a line with echo and takes its first word as a 16-bit number; the rest of the line
    // is skipped. A word that is no number ends the program with run-time error 106.
    int16_t ReadInt();

    void Delay(uint16_t ms);
    // The time of day. The call also does the work a DOS time-of-day call cost (see
    // kGetTimeCostPasses), so that loops timed against it keep their pace on any machine.
    TimeOfDay GetTime();

    // The cost model. A DOS time-of-day call cost several hundred processor cycles, some dozens
    // of passes of a light busy loop (one load and one store of a 16-bit variable), and both
    // scaled with the processor. The game's speed test counts passes of (clock reading, Real6
    // addition, comparison) for about three seconds, and a frame then waits 2 * speedCount
    // passes of such a busy loop, so the pace rests on what a reading costs against a busy
    // pass. The call therefore does a fixed amount of the busy loop's own work and tells the
    // machine, whose processor model counts it (pc/clock/modelled_processor.h derives the pace from
    // it: with the call's own cost there, a speed-test pass is 80.653 busy passes' worth, and a
    // frame lasts 25 ms).
    static constexpr int kGetTimeCostPasses = 66;

    [[noreturn]] void Exit(int status);
    // "Runtime error NNN at <where>." on standard output, then the program ends with `code`.
    [[noreturn]] void RunError(int code, std::string_view where);

    // Acts on a noted break key: the keyboard buffer is emptied, "^C" and a line end are
    // written and the program ends with status 255. Called where DOS looks for it.
    void CheckBreak();
    // Called once by RunProgram when the program's body has ended.
    void AtProgramEnd();

  private:
    static constexpr int kLineMax = 126;

    void WriteNumber(int64_t number);
    void WriteRaw(std::string_view bytes);
    // The next BIOS key word for the line input, waiting if none.
    BiosKey ReadBiosKey();
    void ReadLine();
    // Ctrl-D: the previous line's byte at `length` is typed into the line being read.
    void TypeRecalled(int& length);
    void Echo(std::string_view bytes) { WriteRaw(bytes); }

    Machine& machine_;
    std::ostream& standardOutput_;
    uint8_t textAttr_ = TextScreen::kDefaultAttr;
    volatile int16_t costCell_ = 0;
    std::optional<uint8_t> heldScan_;

    // The line input's buffer: the line being read, ended by CR LF, and how far the input
    // has read into it.
    std::array<uint8_t, kLineMax + 2> line_{};
    int lineEnd_ = 0;
    int linePos_ = 0;
    // The last line entered, kept apart from the one being typed, for Ctrl-D and Ctrl-F.
    std::array<uint8_t, kLineMax> previousLine_{};
    int previousLength_ = 0;
};
