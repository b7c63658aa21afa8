#pragma once
// kormivex.cfg as the window entry needs it before the program starts (for the pads and a
// recording's header): read once, as the game reads it, in bounded time and memory.

#include <cstddef>
#include <optional>
#include <string>

#include "settings/settings.h"

// The most bytes read: the game would read on through a longer line, but no settings file is
// that long, and a name such as /proc/self/pagemap must not keep the window from opening.
inline constexpr size_t kSettingsReadMax = 64u << 20;
// The most bytes a recording's header shows as they are.
inline constexpr size_t kSettingsShownMax = 64u << 10;

struct SettingsOnce {
    // The settings as the game reads them; none when the file cannot be read.
    std::optional<Settings> settings;
    // The bytes the game reads, up to where it stops (the rest of the file it never looks at),
    // when there are at most kSettingsShownMax of them.
    std::optional<std::string> bytes;
    // How far the file was read.
    size_t bytesRead = 0;
    // The reading stopped at its bound before the game's reading would have.
    bool readCut = false;
};

// Reads `name` until the game's reading of it is complete.
SettingsOnce ReadSettingsOnce(const char* name, size_t readMax = kSettingsReadMax);
