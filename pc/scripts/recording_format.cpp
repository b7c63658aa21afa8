/*
 * Writes the comment lines that open a recorded key script, and decides from a script's text
 * whether a replay must refuse it. Both halves share kFormatMark and kRecordingFormat, so the line
 * written here is the one the check recognises.
 */
#include "pc/scripts/recording_format.h"

#include <charconv>

namespace {

constexpr std::string_view kFormatMark = "# key recording, format ";

}  // namespace

std::string RecordingHeader(const RecordingFacts& facts) {
    std::string header = std::string(kFormatMark) + std::to_string(kRecordingFormat) + ", by " +
                         std::string(facts.program) + " " + std::string(facts.version) + "\n";
    header += "# " + std::string(facts.program) + ", recorded " + std::string(facts.when) + "\n";
    if (!facts.settingsNote.empty()) header += "# " + std::string(facts.settingsNote) + "\n";
    header += "# kormivex.cfg: ";
    if (!facts.settingsBytes) {
        header += "missing";
    } else {
        static const char kHex[] = "0123456789abcdef";
        // High digit first, so the byte 0x4f adds "4f". A file that exists but is empty adds
        // nothing after the colon, which keeps it apart from "missing".
        for (unsigned char byte : *facts.settingsBytes) {
            header += kHex[byte >> 4];
            header += kHex[byte & 15];
        }
    }
    return header + "\n";
}

std::optional<std::string> RecordingRefusal(std::string_view text) {
    if (!text.starts_with(kFormatMark)) return std::nullopt;
    const std::string_view rest = text.substr(kFormatMark.size());
    int format = 0;
    // Parsing stops at the first character that is no digit, so "2, by ..." gives 2. Without
    // digits, or on overflow, error is set.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), format);
    if (error != std::errc() || format < kOldestReplayedFormat || format > kRecordingFormat) {
        const std::string which = error == std::errc() && format > 0
                                      ? "format " + std::to_string(format)
                                      : "an unknown format";
        return "a recording of " + which + ", which this version cannot replay (it replays " +
               "formats " + std::to_string(kOldestReplayedFormat) + " to " +
               std::to_string(kRecordingFormat) + ")";
    }
    // The text starts with kFormatMark here, so it has a last character.
    if (text.back() != '\n') return "the recording is cut: its last line has no line end";
    return std::nullopt;
}
