// kxsim: runs kxcfg or kormivex on the headless machine in the current directory, with the
// keyboard read from a key script, a virtual clock and the screens recorded.
//
//   kxsim [--keys FILE] [--screens FILE] [--clock HH:MM:SS.hh] [--clock-step-us N]
//         [--snapshots DIR] [--no-graphics] PROGRAM

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "editor/editor.h"
#include "game/game.h"
#include "platform/headless/headless_machine.h"
#include "platform/program.h"

namespace {

// Exit status of Fail, for bad arguments as well as for files that cannot be used.
constexpr int kUsageStatus = 2;

constexpr const char* kUsage =
    "usage: kxsim [--keys FILE] [--screens FILE] [--clock HH:MM:SS.hh] [--clock-step-us N]\n"
    "             [--snapshots DIR] [--no-graphics] PROGRAM\n"
    "PROGRAM is kxcfg or kormivex.\n";

struct ProgramEntry {
    std::string_view name;
    ProgramBody body;
};

// The names are matched exactly. A new program needs a row here and a mention in kUsage.
constexpr ProgramEntry kPrograms[] = {
    {"kxcfg", KxcfgMain},
    {"kormivex", KormivexMain},
};

// The result points into the constant table, so it stays valid for the whole run; an unknown name
// gives null.
const ProgramEntry* FindProgram(std::string_view name) {
    for (const ProgramEntry& entry : kPrograms)
        if (entry.name == name) return &entry;
    return nullptr;
}

// Writes to stderr, which leaves stdout to the program being run. As it never returns, callers go
// on to use the checked value without an else branch.
[[noreturn]] void Fail(const std::string& message) {
    std::cerr << "kxsim: " << message << "\n" << kUsage;
    std::exit(kUsageStatus);
}

// Gives microseconds since midnight, or nothing for text not exactly in the form HH:MM:SS.hh.
std::optional<uint64_t> ParseClock(std::string_view text) {
    unsigned h, m, s, hh;
    // Takes a character after the hundredths, if there is one; sscanf then returns 5 instead of 4
    // and the text is refused.
    char tail;
    // Two digits in each field: %u alone would also take a sign or a blank.
    for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 9u, 10u})
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return {};
    std::string copy(text);
    if (std::sscanf(copy.c_str(), "%2u:%2u:%2u.%2u%c", &h, &m, &s, &hh, &tail) != 4) return {};
    if (copy.size() != 11 || h > 23 || m > 59 || s > 59 || hh > 99) return {};
    // 01:02:03.04 is 3723 seconds, then 372304 hundredths, then 3723040000 microseconds. The ull
    // makes the sum 64 bits wide, which it needs, as this result is already close to the 32-bit
    // limit.
    return ((h * 3600ull + m * 60 + s) * 100 + hh) * 10000;
}

std::optional<uint64_t> ParseCount(std::string_view text) {
    // Twelve digits stay far below the 64-bit limit, so the loop needs no overflow test. Zero is
    // accepted, empty text is not.
    if (text.empty() || text.size() > 12) return {};
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return {};
        value = value * 10 + (c - '0');
    }
    return value;
}

// Through stdio, whose error flag tells a failed read (a directory, say) from the end of the
// file; a stream would take either for an empty script.
std::string ReadWholeFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) Fail("cannot read the key script " + path + ": " + std::strerror(errno));
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    // The flag and errno are taken before fclose, which ends the use of the stream and may change
    // errno.
    bool failed = std::ferror(file);
    int error = errno;
    std::fclose(file);
    if (failed) Fail("cannot read the key script " + path + ": " + std::strerror(error));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    HeadlessOptions options;
    std::string keysPath, screensPath, snapshotDir, program;

    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Moves i on to the value, so the loop does not look at it again as an option. It takes
        // the next argument whatever it looks like, even one that starts with two dashes.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail(std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--keys") {
            keysPath = value();
        } else if (arg == "--screens") {
            screensPath = value();
        } else if (arg == "--clock") {
            std::string text = value();
            auto clock = ParseClock(text);
            if (!clock) Fail("--clock wants HH:MM:SS.hh, not '" + text + "'");
            options.clockStartUs = *clock;
        } else if (arg == "--clock-step-us") {
            std::string text = value();
            auto step = ParseCount(text);
            if (!step)
                Fail("--clock-step-us wants a whole number of microseconds, not '" + text + "'");
            options.clockStepUs = *step;
        } else if (arg == "--snapshots") {
            snapshotDir = value();
        } else if (arg == "--no-graphics") {
            options.graphics = false;
        } else if (arg.starts_with("--")) {
            // Comes after the known options and before the program name, so a mistyped option is
            // reported as such and not taken for PROGRAM.
            Fail("unknown option " + std::string(arg));
        } else if (program.empty()) {
            program = arg;
        } else {
            Fail("one PROGRAM only, not also '" + std::string(arg) + "'");
        }
    }
    if (program.empty()) Fail("no PROGRAM given");
    // Looked up before any file is opened, so a wrong name does not empty an existing screen
    // record file.
    const ProgramEntry* entry = FindProgram(program);
    if (!entry) Fail("unknown PROGRAM '" + program + "'");

    if (!keysPath.empty()) {
        try {
            options.keys = ParseKeyScript(ReadWholeFile(keysPath));
        } catch (const KeyScriptError& error) {
            Fail(keysPath + ": " + error.what());
        }
    }

    // Declared before the machine, and so destroyed after it, because the options carry a pointer
    // to this stream.
    std::ofstream screens;
    if (!screensPath.empty()) {
        screens.open(screensPath, std::ios::binary | std::ios::trunc);
        if (!screens)
            Fail("cannot write the screen records " + screensPath + ": " + std::strerror(errno));
        options.screens = &screens;
    }

    if (!snapshotDir.empty()) {
        std::error_code error;
        // A folder that already exists is no error, so repeated runs can use the same one.
        std::filesystem::create_directories(snapshotDir, error);
        if (error) Fail("cannot make the snapshot folder " + snapshotDir + ": " + error.message());
        options.snapshotDir = snapshotDir;
    }

    // The options are moved from here and must not be read afterwards.
    HeadlessMachine machine(std::move(options));
    int status = RunProgram(machine, std::cout, entry->body);
    // Flushed first, so that the program's output comes before the note below when both go to the
    // same place.
    std::cout.flush();
    if (machine.ScriptSpent())
        std::cerr << "kxsim: the key script ended while the program waited for a key\n";
    // The note about the key script does not change the status; the caller gets what RunProgram
    // returned.
    return status;
}
