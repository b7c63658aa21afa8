#pragma once
// What makes a key script a recording: its first line names the recording format and the
// program (and version) that wrote it. A replay reads a script without that line as a plain key
// script, and refuses a recording of a format it does not know, or one whose last line was cut.

#include <optional>
#include <string>
#include <string_view>

// The format written: a key script, every line ended, after the header lines. Format 2 places
// each break at the look for it where it was acted on (break@N); format 1, which had no such
// place, is still replayed.
inline constexpr int kRecordingFormat = 2;
inline constexpr int kOldestReplayedFormat = 1;

struct RecordingFacts {
    std::string_view program;
    std::string_view version;  // the program's
    std::string_view when;
    // The bytes of kormivex.cfg as the recording shows them; none for a missing file.
    std::optional<std::string> settingsBytes;
    // Said about those bytes, if anything (as when they stand in for a longer file).
    std::string settingsNote;
};

// The header lines, each ended: the format line, the program and the time, the settings in hex.
std::string RecordingHeader(const RecordingFacts& facts);

// Why the text cannot be replayed, or none: a recording of a format before
// kOldestReplayedFormat or after kRecordingFormat, or one whose last line has no line end.
std::optional<std::string> RecordingRefusal(std::string_view text);
