#pragma once
// kormivex.cfg as a host needs it before the program starts (the window's pads and recording
// header, a network game's Start and its remote players' keys): read once, outside the
// program, as the game reads it, in bounded time and memory. Every host reads it here, by the
// game's rule: whatever the game cannot open as a regular file (no file, a FIFO, a directory,
// a device, no permission) is no file, and the bytes are those the game reads, up to where it
// stops.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/expected.h"
#include "pc/keyboard/steering_keys.h"
#include "settings/settings.h"

// The most bytes read: the game would read on through a longer line, but no settings file is
// that long, and a name such as /proc/self/pagemap must not keep the window from opening.
inline constexpr size_t kSettingsReadMax = 64u << 20;
// The most bytes kept as they are (for a recording's header, a network game's Start).
inline constexpr size_t kSettingsShownMax = 64u << 10;

// What a network game's host takes of the settings file.
struct HostedSettings {
    // The Start's: the bytes the game reads, none when there is no file.
    std::optional<std::vector<uint8_t>> bytes;
    // What its remote players' pushes press: the game's keys, all 0 (no key) without a file.
    SteeringKeys keys{};
};

struct SettingsOnce {
    // The settings as the game reads them; none when there is no file, or a read failed.
    std::optional<Settings> settings;
    // The bytes the game reads, up to where it stops (the rest of the file it never looks at),
    // when there are at most kSettingsShownMax of them.
    std::optional<std::string> bytes;
    // How far the file was read.
    size_t bytesRead = 0;
    // The reading stopped at its bound before the game's reading would have.
    bool readCut = false;
    // Why a read failed once the file was open, where the game would end with a run-time error.
    std::optional<std::string> readError;

    // For a network game's host, whose followers read the bytes as the game reads them here: a
    // failure when a read failed, or when the game reads more than `maxBytes` (the most a
    // Start carries).
    Expected<HostedSettings> ForHost(size_t maxBytes) const;
};

// Reads the current folder's kormivex.cfg until the game's reading of it is complete, or
// `readMax` bytes.
SettingsOnce ReadSettingsOnce(size_t readMax = kSettingsReadMax);
