// kxcfg and kormivex on the headless machine with any key script: each ends only in one of
// its allowed ways, and kormivex.cfg is afterwards either the old file or a complete new one.
//
// The input: a first byte of flags, then the keys (fuzz::DecodeKeys).
//   bit 0      kormivex rather than kxcfg
//   bit 1      no graphics mode can open
//   bits 2-3   what stands at kormivex.cfg before: 0 nothing; 1 a file, its length in the next
//              byte and its bytes after that; 2 a directory; 3 a file as for 1, beside the
//              temporary file of an earlier save that was killed (which a save removes)
//   bits 4-5   the clock's step per reading: 1 ms, 10 ms, 100 ms or 1 s
//   bits 6-7   the time of day at start: 12:00:00.00, 12:00:55.99, 12:00:58.50, 23:59:57.00
// At most kMaxItems key items are used, and each key check uses up script; the speed test
// reads the clock until a second passes that every step above reaches. So every run ends.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "dos/program.h"
#include "editor/editor.h"
#include "game/game.h"
#include "machines/headless/headless_machine.h"
#include "settings/settings.h"
#include "tests/fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxItems = 400;
constexpr uint64_t kClockStepsUs[] = {1000, 10'000, 100'000, 1'000'000};
constexpr uint64_t kClockStartsUs[] = {
    ((12 * 3600ull) * 100 + 0) * 10'000,
    ((12 * 3600ull + 55) * 100 + 99) * 10'000,
    ((12 * 3600ull + 58) * 100 + 50) * 10'000,
    ((23 * 3600ull + 59 * 60 + 57) * 100 + 0) * 10'000,
};
// What a killed save left (a name only a save gives), and a user's own file of a name like it.
constexpr const char* kSavesLeftover = ".kormivex.cfg.kx-unfinished-save-Ab12Cd";
constexpr const char* kUsersLookalike = ".kormivex.cfg.Stale1";
constexpr const char* kInsideTheDirectory = "kormivex.cfg/inside";

enum class Before { Nothing, File, Directory, FileAndLeftovers };

std::optional<std::string> FileBytes(const char* name) {
    std::error_code error;
    if (!fs::is_regular_file(name, error)) return std::nullopt;
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A file as SaveSettings writes it: n bytes of mode text with no CR or end-of-text byte in
// them, CR LF, then 16 lines of one key byte and CR LF.
bool IsCompleteSettingsFile(const std::string& bytes) {
    if (bytes.size() < 50 || bytes.size() > Settings::kModeNameMax + 50) return false;
    const size_t n = bytes.size() - 50;
    if (bytes.substr(0, n).find_first_of("\r\x1a") != std::string::npos) return false;
    if (bytes.compare(n, 2, "\r\n") != 0) return false;
    for (size_t line = 0; line < 16; ++line)
        if (bytes.compare(n + 2 + 3 * line + 1, 2, "\r\n") != 0) return false;
    return true;
}

bool IsSaveErrorStatus(int status) {
    switch (status) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 101:
        case 150:
        case 160:
            return true;
        default:
            return false;
    }
}

void ClearDirectory() {
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
}

// Nothing but kormivex.cfg and what was there before the run.
bool NoOtherFileIsLeft(Before before) {
    for (const auto& entry : fs::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name == kSettingsFileName) continue;
        if (before == Before::FileAndLeftovers &&
            (name == kSavesLeftover || name == kUsersLookalike))
            continue;
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InOwnDirectory inOwnDirectory;
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    const bool game = flags & 1;
    const bool graphics = !(flags & 2);
    const auto before = static_cast<Before>(flags >> 2 & 3);
    size_t at = 1;

    ClearDirectory();
    std::optional<std::string> old;
    if (before == Before::File || before == Before::FileAndLeftovers) {
        const size_t wanted = at < size ? data[at++] : 0;
        const size_t length = std::min(wanted, size - at);
        old = std::string(reinterpret_cast<const char*>(data + at), length);
        at += length;
        std::ofstream(kSettingsFileName, std::ios::binary) << *old;
    }
    if (before == Before::FileAndLeftovers) {
        std::ofstream(kSavesLeftover, std::ios::binary) << "leftover";
        std::ofstream(kUsersLookalike, std::ios::binary) << "the user's";
    }
    if (before == Before::Directory) {
        fs::create_directory(kSettingsFileName);
        std::ofstream(kInsideTheDirectory, std::ios::binary) << "inside";
    }

    HeadlessOptions options;
    options.keys = fuzz::DecodeKeys(data + at, size - at, kMaxItems);
    options.graphics = graphics;
    options.clockStepUs = kClockStepsUs[flags >> 4 & 3];
    options.clockStartUs = kClockStartsUs[flags >> 6 & 3];
    HeadlessMachine machine(std::move(options));
    std::ostringstream standardOutput;
    const int status = RunProgram(machine, standardOutput, game ? KormivexMain : KxcfgMain);
    const std::string report = standardOutput.str();

    switch (status) {
        case 0:
        case 106:
        case 255:
            break;
        case 1:
            fuzz::Check(game && !graphics, "status 1 only for the game when graphics cannot open");
            break;
        case HeadlessMachine::kScriptSpentStatus:
            fuzz::Check(machine.ScriptSpent(), "124 only when the script is spent");
            break;
        default:
            fuzz::Check(!game && IsSaveErrorStatus(status) &&
                            report.ends_with(" at writing kormivex.cfg.\n"),
                        "a program ends only in its allowed ways");
    }
    if (status == 106)
        fuzz::Check(report == "Runtime error 106 at number input.\n", "error 106 is reported");
    else if (!IsSaveErrorStatus(status))
        fuzz::Check(report.empty(), "no run-time error report without a run-time error");

    if (before == Before::Directory) {
        fuzz::Check(
            fs::is_directory(kSettingsFileName) && FileBytes(kInsideTheDirectory) == "inside",
            "a directory in place of kormivex.cfg stays as it was");
    } else {
        const std::optional<std::string> now = FileBytes(kSettingsFileName);
        if (game)
            fuzz::Check(now == old, "the game leaves kormivex.cfg as it was");
        else
            fuzz::Check(now == old || (now && IsCompleteSettingsFile(*now)),
                        "kormivex.cfg is the old file or a complete new one");
    }
    if (before == Before::FileAndLeftovers) {
        // A save removes what a killed save left; nothing removes a user's file.
        const std::optional<std::string> leftover = FileBytes(kSavesLeftover);
        fuzz::Check(!leftover || leftover == "leftover",
                    "a save's leftover is removed or left alone");
        if (game)
            fuzz::Check(leftover == "leftover", "the game leaves a save's leftover alone");
        else if (FileBytes(kSettingsFileName) != old)
            fuzz::Check(!leftover, "a save removes what a killed save left");
        fuzz::Check(FileBytes(kUsersLookalike) == "the user's",
                    "a user's file of a name like a leftover stays");
    }
    fuzz::Check(NoOtherFileIsLeft(before), "no temporary file is left behind");
    return 0;
}
