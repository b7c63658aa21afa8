/*
 * Puts a text console, key reading, line input and a clock on top of a Machine's screen and
 * keyboard. All text ends in WriteRaw, which draws under the video lock. Keys come through
 * ReadBiosKey: ReadKey hands them out as bytes, while ReadLine edits them into the line from which
 * ReadInt takes a number. Exit, RunError and a noted break end the program by throwing ProgramEnd,
 * so none of them returns.
 */
#include "dos/dos.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "dos/integer_word.h"

Dos::Dos(Machine& machine, std::ostream& standardOutput)
    : machine_(machine), standardOutput_(standardOutput) {
    auto lock = machine_.video.Lock();
    machine_.video.graphicsShown = false;
    machine_.video.Changed();
}

void Dos::ClrScr() {
    auto lock = machine_.video.Lock();
    machine_.video.text.Clear(textAttr_);
    machine_.video.Changed();
}

// Does not look for the break key, since CheckBreak itself writes "^C" through here. One lock
// covers the whole string, so another thread that takes the lock never sees half of it.
void Dos::WriteRaw(std::string_view bytes) {
    auto lock = machine_.video.Lock();
    for (char c : bytes) machine_.video.text.Write(static_cast<uint8_t>(c), textAttr_);
    machine_.video.Changed();
}

void Dos::Write(std::string_view text) {
    CheckBreak();
    WriteRaw(text);
}

void Dos::WriteChar(uint8_t byte) {
    char c = static_cast<char>(byte);
    Write(std::string_view(&c, 1));
}

void Dos::WriteNumber(int64_t number) {
    // The longest value, -9223372036854775808, takes 20 characters and the terminator.
    char digits[24];
    int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(number));
    Write(std::string_view(digits, n));
}

bool Dos::KeyPressed() {
    machine_.KeyboardLooked();
    // A held scan code counts as a waiting key: ReadKey has given the 0 and still owes the second
    // byte.
    if (heldScan_ || machine_.keyboard.HasKey()) return true;
    machine_.KeyboardIdle();
    // Looks again because a key may have arrived during KeyboardIdle; FoundNoKey is reported only
    // after both looks fail.
    if (machine_.keyboard.HasKey()) return true;
    machine_.FoundNoKey();
    return false;
}

uint8_t Dos::ReadKey() {
    CheckBreak();
    if (heldScan_) {
        uint8_t scan = *heldScan_;
        heldScan_.reset();
        return scan;
    }
    BiosKey key = ReadBiosKey();
    // A key with ch 0 and scan 0x48 gives 0 now and 0x48 on the next call, which then takes
    // nothing from the keyboard.
    if (key.ch == 0) heldScan_ = key.scan;
    return key.ch;
}

BiosKey Dos::ReadBiosKey() {
    for (;;) {
        // Checked on every turn, so a break noted during AwaitKey ends the wait even though no key
        // came.
        CheckBreak();
        if (auto key = machine_.keyboard.Take()) {
            machine_.KeyTaken(*key);
            return *key;
        }
        machine_.AwaitKey();
    }
}

void Dos::Delay(uint16_t ms) { machine_.Sleep(ms); }

TimeOfDay Dos::GetTime() {
    TimeOfDay now = machine_.Clock();
    int pass = 0;
    // costCell_ is volatile, so each pass keeps its load and store. The clock was read before this
    // work, so the result does not include its cost.
    for (; pass < kGetTimeCostPasses; ++pass) costCell_ = costCell_;
    machine_.BusyPassesDone(pass);
    return now;
}

void Dos::Exit(int status) { throw ProgramEnd{status}; }

void Dos::RunError(int code, std::string_view where) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", code);
    standardOutput_ << "Runtime error " << number << " at " << where << "." << std::endl;
    Exit(code);
}

void Dos::CheckBreak() {
    machine_.BreakLooked();
    if (!machine_.keyboard.TakeBreak()) {
        machine_.FoundNoBreak(heldScan_.has_value() || machine_.keyboard.HasKey());
        return;
    }
    machine_.BreakTaken();
    machine_.keyboard.Clear();
    heldScan_.reset();
    WriteRaw("^C\r\n");
    Exit(255);
}

void Dos::AtProgramEnd() { CheckBreak(); }

// The line input: DOS line editing into the buffer, then the word rules.

void Dos::ReadLine() {
    int length = 0;
    for (;;) {
        BiosKey key = ReadBiosKey();
        if (key.ch == 0) continue;  // keys without a character code do nothing here
        switch (key.ch) {
            case 8:
            case 19:  // Ctrl-S
                if (length > 0) {
                    --length;
                    Echo("\b \b");
                }
                break;
            case 27:
            case 1:  // Ctrl-A
                for (; length > 0; --length) Echo("\b \b");
                break;
            case 4:  // Ctrl-D: one byte of the previous line
                // Recall goes by position: after "12345", typing 9 and then Ctrl-F gives "92345".
                if (length < previousLength_) TypeRecalled(length);
                break;
            case 6:  // Ctrl-F: the rest of the previous line
                while (length < previousLength_) TypeRecalled(length);
                break;
            case 13:
                Echo("\r\n");
                std::copy_n(line_.begin(), length, previousLine_.begin());
                previousLength_ = length;
                line_[length] = 13;
                line_[length + 1] = 10;
                lineEnd_ = length + 2;
                linePos_ = 0;
                return;
            default:
                // Stopping at kLineMax leaves the last two bytes of line_ free for CR LF.
                if (key.ch < 32 || length == kLineMax) break;
                line_[length++] = key.ch;
                Echo(std::string_view(reinterpret_cast<char*>(&key.ch), 1));
        }
    }
}

void Dos::TypeRecalled(int& length) {
    line_[length] = previousLine_[length];
    Echo(std::string_view(reinterpret_cast<char*>(&line_[length]), 1));
    ++length;
}

int16_t Dos::ReadInt() {
    CheckBreak();
    heldScan_.reset();  // a held-back scan code never reaches the line input

    // Skip blanks and control bytes, reading lines as they are used up.
    for (;;) {
        while (linePos_ < lineEnd_ && line_[linePos_] <= ' ') ++linePos_;
        if (linePos_ < lineEnd_) break;
        ReadLine();
    }

    constexpr int kWordMax = 32;
    int start = linePos_;
    while (linePos_ < lineEnd_ && line_[linePos_] > ' ' && linePos_ - start < kWordMax) ++linePos_;
    std::string_view word(reinterpret_cast<char*>(&line_[start]), linePos_ - start);
    std::optional<int16_t> value = ParseIntegerWord(word);

    // The rest of the line goes unread.
    linePos_ = lineEnd_;

    // RunError does not return, so a value is present below.
    if (!value) RunError(106, "number input");
    return *value;
}
