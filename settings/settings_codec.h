#pragma once
// The bytes of kormivex.cfg and the Settings they stand for, both ways, with no file in sight.

#include <cstdint>
#include <span>
#include <string>

#include "settings/settings.h"

// The file's bytes as SaveSettings writes them: the mode text, CR LF, then each key and CR LF.
std::string EncodeSettings(const Settings& settings);

// Reads a settings file by the text-file rules the original read it with, from bytes given in
// any number of pieces: the mode text up to the first 13 or 26 (at most 255 bytes) and the
// rest of its line skipped; then for each key one byte, whatever it is, and the rest of its
// line skipped. A skip goes past the next 13 and one 10 right after it, and stops in front of
// a 26.
class SettingsDecoder {
  public:
    // Takes the next bytes of the file; false once the record is complete, so no more are needed.
    bool Feed(std::span<const uint8_t> bytes);
    // The record read; every key the file ended before is 26.
    Settings Finish() const;
    // The bytes taken so far: once the record is complete, where the reading of the file stops.
    uint64_t BytesTaken() const { return taken_; }

  private:
    enum class Step { ModeText, SkipLine, LineFeedAfterCr, Key, Done };

    Step step_ = Step::ModeText;
    int keysTaken_ = 0;  // in file order, player 1 Up first
    uint64_t taken_ = 0;
    Settings settings_;
};
