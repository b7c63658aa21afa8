/*
 * Gives tests a scratch directory, a complete program run in memory, and readers and writers for
 * the text and files around it. A run builds a machine from the parsed key script, passes the body
 * to RunProgram through a file-level pointer, then copies output, screen and clock out before the
 * machine is destroyed. Screen records captured that way can be split into headings and rows by
 * the parser below. The working directory and the body pointer are shared by the whole process, so
 * runs and directory guards must not overlap across threads.
 */
#include "tests/support/headless_run.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "dos/program.h"
#include "machines/headless/screen_record.h"
#include "pc/scripts/key_script.h"

namespace fs = std::filesystem;

TempDirGuard::TempDirGuard() : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "kx-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the buffer must be writable and holds the real
    // name afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = pattern;
    fs::current_path(path_);
}

TempDirGuard::~TempDirGuard() {
    std::error_code error;
    // Leave the directory before deleting it; the error_code overloads keep the destructor from
    // throwing.
    fs::current_path(previous_, error);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    for (auto it = fs::recursive_directory_iterator(path_, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        // The iterator enters a directory only on the next increment, so access restored here
        // comes in time to list it. Links are skipped because permissions would follow them to a
        // target outside the tree.
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(path_, error);
}

namespace {

// RunProgram takes a plain function; this one hands over to the body of the run under way.
const std::function<void(Dos&)>* currentBody = nullptr;

void CallCurrentBody(Dos& dos) { (*currentBody)(dos); }

}  // namespace

HeadlessRun RunHeadless(const std::function<void(Dos&)>& body, std::string_view keyScript,
                        HeadlessOptions options, std::string_view typedAhead) {
    std::ostringstream screens;
    std::ostringstream standardOutput;
    options.keys = ParseKeyScript(keyScript);
    options.screens = &screens;
    HeadlessMachine machine(std::move(options));
    for (char c : typedAhead) machine.keyboard.Push(BiosKey{static_cast<uint8_t>(c), 0});

    // Only the address is kept; the caller's function outlives the call, and the pointer is
    // cleared after it.
    currentBody = &body;
    HeadlessRun run;
    run.status = RunProgram(machine, standardOutput, CallCurrentBody);
    currentBody = nullptr;

    run.standardOutput = standardOutput.str();
    run.screens = screens.str();
    {
        auto lock = machine.video.Lock();
        run.screen = machine.video.text;
    }
    run.scriptSpent = machine.ScriptSpent();
    run.clockUs = machine.ClockUs();
    return run;
}

std::string Row(const TextScreen& screen, int row) { return ScreenRow(screen, row); }

std::vector<std::string> Rows(const TextScreen& screen) {
    std::vector<std::string> rows;
    for (int row = 0; row < TextScreen::kRows; ++row) rows.push_back(ScreenRow(screen, row));
    return rows;
}

std::vector<RecordedScreen> ParseScreenRecords(std::string_view text) {
    std::vector<RecordedScreen> records;
    // Consumes one line from the captured text, so successive calls advance through the records.
    auto nextLine = [&text]() {
        size_t end = text.find('\n');
        if (end == std::string_view::npos)
            throw std::runtime_error("screen record line without its end");
        std::string line(text.substr(0, end));
        text.remove_prefix(end + 1);
        return line;
    };
    while (!text.empty()) {
        RecordedScreen record;
        record.heading = nextLine();
        if (!record.heading.starts_with("=== screen ") || !record.heading.ends_with(" ==="))
            throw std::runtime_error("not a screen record heading: " + record.heading);
        // Rows are taken by count, not content: with 25 rows a record is exactly 26 lines, blank
        // ones included.
        for (int row = 0; row < TextScreen::kRows; ++row) record.rows.push_back(nextLine());
        records.push_back(std::move(record));
    }
    return records;
}

std::string SettingsFileBytes(std::string_view modeName, const std::array<uint8_t, 16>& keys) {
    std::string bytes = std::string(modeName) + "\r\n";
    // Each key adds three bytes, so 16 keys add 48 after the mode line.
    for (uint8_t key : keys) {
        bytes += static_cast<char>(key);
        bytes += "\r\n";
    }
    return bytes;
}

std::optional<std::string> ReadFileBytes(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    // An empty file yields an empty string, not nullopt.
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFileBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> DirectoryNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Directory iteration order is unspecified, so sorting makes comparisons repeatable.
    std::sort(names.begin(), names.end());
    return names;
}
