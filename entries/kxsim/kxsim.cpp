// kxsim: runs kxcfg or kormivex on the headless machine in the current directory, with the
// keyboard read from a key script, a virtual clock and the screens recorded.
//
//   kxsim [--keys FILE] [--screens FILE] [--clock HH:MM:SS.hh] [--clock-step-us N]
//         [--snapshots DIR] [--last-screen FILE] [--no-graphics] PROGRAM
//   kxsim --help

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "dos/program.h"
#include "editor/editor.h"
#include "entries/kxsim/output_file.h"
#include "game/game.h"
#include "host/end_at_once.h"
#include "host/process_signals.h"
#include "machines/headless/headless_machine.h"
#include "machines/headless/png_writer.h"
#include "pc/fonts/fonts.h"
#include "pc/key_script_file.h"
#include "pc/screen_picture.h"

namespace {

constexpr int kUsageStatus = 2;

constexpr const char* kUsage =
    "usage: kxsim [--keys FILE] [--screens FILE] [--clock HH:MM:SS.hh] [--clock-step-us N]\n"
    "             [--snapshots DIR] [--last-screen FILE] [--no-graphics] PROGRAM\n"
    "       kxsim --help\n"
    "PROGRAM is kxcfg or kormivex.\n";

struct ProgramEntry {
    std::string_view name;
    ProgramBody body;
};

constexpr ProgramEntry kPrograms[] = {
    {"kxcfg", KxcfgMain},
    {"kormivex", KormivexMain},
};

const ProgramEntry* FindProgram(std::string_view name) {
    for (const ProgramEntry& entry : kPrograms)
        if (entry.name == name) return &entry;
    return nullptr;
}

// The screen as it stands: the graphics screen, or the text screen as the monitor showed it
// (the VGA's font, no cursor), its pixels the numbers of the standard colours.
Framebuffer ScreenPicture(const Video& video) {
    std::unique_lock lock = video.Lock();
    if (video.graphicsShown) return video.graphics;
    std::vector<uint32_t> pixels(static_cast<size_t>(kTextPicture.width) * kTextPicture.height);
    DrawTextScreen(video.text, false, fonts::Vga8x16(), pixels);
    lock.unlock();
    Framebuffer picture{kTextPicture.width, kTextPicture.height, 15, {}, {}};
    std::copy(kStandardColors.begin(), kStandardColors.end(), picture.palette.begin());
    picture.pixels.reserve(pixels.size());
    for (uint32_t color : pixels)
        picture.pixels.push_back(
            static_cast<uint8_t>(std::find(kStandardColors.begin(), kStandardColors.end(), color) -
                                 kStandardColors.begin()));
    return picture;
}

// A bad command line: the message and the usage.
[[noreturn]] void Fail(const std::string& message) {
    std::cerr << "kxsim: " << message << "\n" << kUsage;
    std::exit(kUsageStatus);
}

// A file named on the command line that will not do: the message alone.
[[noreturn]] void FailOnFile(const std::string& message) {
    std::cerr << "kxsim: " << message << "\n";
    std::exit(kUsageStatus);
}

std::optional<uint64_t> ParseClock(std::string_view text) {
    unsigned h, m, s, hh;
    char tail;
    // Two digits in each field: %u alone would also take a sign or a blank.
    for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 9u, 10u})
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return {};
    std::string copy(text);
    if (std::sscanf(copy.c_str(), "%2u:%2u:%2u.%2u%c", &h, &m, &s, &hh, &tail) != 4) return {};
    if (copy.size() != 11 || h > 23 || m > 59 || s > 59 || hh > 99) return {};
    return ((h * 3600ull + m * 60 + s) * 100 + hh) * 10000;
}

std::optional<uint64_t> ParseCount(std::string_view text) {
    if (text.empty() || text.size() > 12) return {};
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return {};
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string ReadKeyScript(const std::string& path) {
    std::string why;
    std::optional<std::string> text = ReadKeyScriptFile(path, why);
    if (!text) FailOnFile("cannot read the key script " + path + ": " + why);
    return *text;
}

}  // namespace

int main(int argc, char** argv) {
    TakeProcessSignals();
    HeadlessOptions options;
    std::optional<std::string> keysPath, screensPath, snapshotDir, lastScreenPath;
    std::string program;
    bool clockGiven = false, stepGiven = false;

    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail(std::string(arg) + " needs a value");
            std::string text = argv[++i];
            if (text.empty()) Fail(std::string(arg) + " needs a value, not an empty one");
            return text;
        };
        auto once = [&](bool given) {
            if (given) Fail(std::string(arg) + " is given more than once");
        };
        auto path = [&](std::optional<std::string>& slot) {
            once(slot.has_value());
            slot = value();
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage << "kxsim " KX_VERSION "\n";
            return 0;
        } else if (arg == "--keys") {
            path(keysPath);
        } else if (arg == "--screens") {
            path(screensPath);
        } else if (arg == "--clock") {
            once(clockGiven);
            clockGiven = true;
            std::string text = value();
            auto clock = ParseClock(text);
            if (!clock) Fail("--clock wants HH:MM:SS.hh, not '" + text + "'");
            options.clockStartUs = *clock;
        } else if (arg == "--clock-step-us") {
            once(stepGiven);
            stepGiven = true;
            std::string text = value();
            auto step = ParseCount(text);
            if (!step)
                Fail("--clock-step-us wants a whole number of microseconds, not '" + text + "'");
            options.clockStepUs = *step;
        } else if (arg == "--snapshots") {
            path(snapshotDir);
        } else if (arg == "--last-screen") {
            path(lastScreenPath);
        } else if (arg == "--no-graphics") {
            once(!options.graphics);
            options.graphics = false;
        } else if (arg.starts_with("-")) {
            Fail("unknown option " + std::string(arg));
        } else if (program.empty()) {
            program = arg;
        } else {
            Fail("one PROGRAM only, not also '" + std::string(arg) + "'");
        }
    }
    if (program.empty()) Fail("no PROGRAM given");
    const ProgramEntry* entry = FindProgram(program);
    if (!entry) Fail("unknown PROGRAM '" + program + "'");

    if (keysPath) {
        try {
            options.keys = ParseKeyScript(ReadKeyScript(*keysPath));
        } catch (const KeyScriptError& error) {
            FailOnFile(*keysPath + ": " + error.what());
        }
    }

    OutputFile screensFile;
    std::ostream screens(&screensFile);
    if (screensPath) {
        if (!screensFile.Open(*screensPath))
            FailOnFile("cannot write the screen records " + *screensPath + ": " +
                       std::strerror(screensFile.Error()));
        options.screens = &screens;
    }

    if (snapshotDir) {
        std::error_code error;
        std::filesystem::create_directories(*snapshotDir, error);
        if (error)
            FailOnFile("cannot make the snapshot folder " + *snapshotDir + ": " + error.message());
        options.snapshotDir = *snapshotDir;
    }

    HeadlessMachine machine(std::move(options));
    int status = RunProgram(machine, std::cout, entry->body);
    std::cout.flush();
    if (machine.ScriptSpent())
        std::cerr << "kxsim: the key script ended while the program waited for a key\n";
    if (screensPath) {
        if (int error = screensFile.Close()) {
            std::cerr << "kxsim: cannot write the screen records " << *screensPath << ": "
                      << std::strerror(error) << "\n";
            status = kUsageStatus;
        }
    }
    if (machine.SnapshotFailed()) status = kUsageStatus;
    if (lastScreenPath) {
        if (int error = WriteIndexedPng(*lastScreenPath, ScreenPicture(machine.video))) {
            std::cerr << "kxsim: cannot write the last screen " << *lastScreenPath << ": "
                      << std::strerror(error) << "\n";
            status = kUsageStatus;
        }
    }
    // A stop signal that came during a save, which the run then finished first, ends it.
    EndAtOnceIfAsked();
    return status;
}
