// The integer line input on any key stream: each answer is a number, or the program ends
// with run-time error 106, the break key (255) or the script's end (124); never a crash or a
// hang, and the cursor never leaves the 80x25 screen.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "dos/program.h"
#include "machines/headless/headless_machine.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

Machine* currentMachine = nullptr;

void CheckCursor(Machine& machine) {
    auto lock = machine.video.Lock();
    const TextScreen& text = machine.video.text;
    fuzz::Check(text.CursorRow() >= 0 && text.CursorRow() < TextScreen::kRows,
                "the cursor row stays on the screen");
    fuzz::Check(text.CursorColumn() >= 0 && text.CursorColumn() < TextScreen::kColumns,
                "the cursor column stays on the screen");
}

// Asks for numbers until the program is ended, writing each back as a program would.
void AskNumbers(Dos& dos) {
    for (;;) {
        dos.Write("?");
        int16_t number = dos.ReadInt();
        CheckCursor(*currentMachine);
        dos.WriteLn(" = ", number);
        CheckCursor(*currentMachine);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HeadlessOptions options;
    options.keys = fuzz::DecodeKeys(data, size);
    HeadlessMachine machine(std::move(options));
    currentMachine = &machine;
    std::ostringstream standardOutput;
    int status = RunProgram(machine, standardOutput, AskNumbers);
    currentMachine = nullptr;

    CheckCursor(machine);
    const std::string report = standardOutput.str();
    switch (status) {
        case 106:
            fuzz::Check(report == "Runtime error 106 at number input.\n",
                        "error 106 is reported as such");
            break;
        case HeadlessMachine::kScriptSpentStatus:
            fuzz::Check(machine.ScriptSpent() && report.empty(),
                        "124 only when the script is spent");
            break;
        case 255:
            fuzz::Check(report.empty(), "the break key reports no run-time error");
            break;
        default:
            fuzz::Check(false, "the line input ends only with 106, 124 or 255");
    }
    return 0;
}
