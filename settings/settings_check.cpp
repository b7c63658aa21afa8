/*
 * Finds the first byte where a file and its decoded and re-encoded form part, and turns that
 * position into a message, with a line number where one helps.
 */
#include "settings/settings_check.h"

#include <algorithm>

#include "settings/settings_codec.h"

namespace {

constexpr int kLines = 17;  // the mode, then the 16 keys

// The line of the written file that byte `at` is on (or would begin), from 1.
int LineAt(const std::string& written, size_t at) {
    int line = 1;
    for (size_t i = 0; i + 1 < at && i + 1 < written.size(); ++i)
        if (written[i] == '\r' && written[i + 1] == '\n') ++line;
    return line;
}

}  // namespace

std::string SettingsFileFault(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return "is empty";
    SettingsDecoder decoder;
    decoder.Feed(bytes);
    const std::string written = EncodeSettings(decoder.Finish());
    const auto [fileAt, writtenAt] =
        std::mismatch(bytes.begin(), bytes.end(), written.begin(), written.end(),
                      [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
    const size_t at = static_cast<size_t>(fileAt - bytes.begin());
    if (fileAt == bytes.end() && writtenAt == written.end()) return "";
    if (fileAt == bytes.end())
        return "has only " + std::to_string(LineAt(written, at) - 1) + " of the " +
               std::to_string(kLines) + " lines kxcfg writes";
    if (writtenAt == written.end())
        return "goes on for " + std::to_string(bytes.size() - at) + " bytes after the " +
               std::to_string(kLines) + " lines kxcfg writes";
    const int line = LineAt(written, at);
    if (line == 1)
        return "has a first line that is not a graphics mode as kxcfg writes it (at most 255 "
               "characters, then CR LF)";
    return "has a line " + std::to_string(line) +
           " that is not a key as kxcfg writes it (one character, then CR LF)";
}
