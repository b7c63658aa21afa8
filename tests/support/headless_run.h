#pragma once
// Helpers the tests of both programs share: a fresh working directory for each test, a whole
// program run on the headless machine driven by a key script, and the bytes of a file.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "machines/headless/headless_machine.h"
#include "pc/video/text_screen.h"

// Makes a fresh temporary directory the current directory for its lifetime; on destruction
// goes back to the directory it came from and removes the temporary one with all it holds
// (write permission is given back first, for tests that took it away).
class TempDirGuard {
  public:
    TempDirGuard();
    ~TempDirGuard();
    TempDirGuard(const TempDirGuard&) = delete;
    TempDirGuard& operator=(const TempDirGuard&) = delete;

    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// What a headless run leaves behind.
struct HeadlessRun {
    int status = 0;
    std::string standardOutput;  // the run-time error report, if any
    std::string screens;         // the screen records, in the format kxsim writes
    TextScreen screen;           // the text screen when the program ended
    bool scriptSpent = false;    // the program waited for a key after the script's end
    uint64_t clockUs = 0;        // the virtual clock when the program ended
};

// Runs `body` as a whole program (RunProgram: console set-up, the body, the program's end)
// on a headless machine whose keyboard is `keyScript` (pc/scripts/key_script.h).
// `options` gives the rest of the machine; its keys and screens are replaced. The bytes of
// `typedAhead` are in the keyboard buffer before the program starts, as keys typed ahead.
HeadlessRun RunHeadless(const std::function<void(Dos&)>& body, std::string_view keyScript,
                        HeadlessOptions options = {}, std::string_view typedAhead = {});

// One row of a text screen as the screen records show it: UTF-8, trailing blanks removed.
std::string Row(const TextScreen& screen, int row);
// All 25 rows.
std::vector<std::string> Rows(const TextScreen& screen);

// One record of a screen records text: its heading line ("=== screen N: ... ===") and its
// 25 rows.
struct RecordedScreen {
    std::string heading;
    std::vector<std::string> rows;
};
// The records of a screen records text, in order; throws when the text is not made of them.
std::vector<RecordedScreen> ParseScreenRecords(std::string_view text);

// A settings file laid out as SaveSettings writes it: the mode line, then the 16 keys
// (player 1 Up, Right, Down, Left, then players 2 to 4), each on a line ended by CR LF.
std::string SettingsFileBytes(std::string_view modeName, const std::array<uint8_t, 16>& keys);

// The bytes of a file, or none when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);
// The names in a directory, sorted.
std::vector<std::string> DirectoryNames(const std::filesystem::path& dir);
