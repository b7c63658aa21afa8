#pragma once
// The settings both programs share, and their file kormivex.cfg in the current directory:
// 17 lines of raw bytes ended by CR LF, the mode text and then one key code per line for
// players 1..4, each Up, Right, Down, Left.

#include <array>
#include <cstdint>
#include <string>

#include "pc/keyboard/steering_keys.h"

class Dos;

enum Direction : int16_t { Up = 1, Right = 2, Down = 3, Left = 4 };

struct Settings {
    static constexpr size_t kModeNameMax = 255;

    std::string modeName;  // 0..255 bytes, code page 437
    SteeringKeys keys{};   // keys[player][direction], both counted from 1
};

inline constexpr const char* kSettingsFileName = "kormivex.cfg";

// Fills `settings` from kormivex.cfg. False, with `settings` untouched, when the file cannot
// be opened for any reason or is no regular file; a read error after that ends the program
// with a run-time error.
bool LoadSettings(Settings& settings, Dos& dos);

// Rewrites kormivex.cfg with `settings`, as dos/file_replacing.h replaces a file: the
// file the name stands for gets the new contents, with its links, owner and mode, and a failed
// save leaves the old file as it was wherever the new one can be made beside it; the failure
// then ends the program with the run-time error of its cause.
void SaveSettings(const Settings& settings, Dos& dos);
