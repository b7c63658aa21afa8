#pragma once
// Records what a program took from its keyboard as a key script that replays the run: each key
// taken, preceded by `wait N` for the N looks at the keyboard that found no key before it, and
// the break key where it was acted on. Every key is written out as it comes, so a run cut short
// still leaves everything up to its last key. The program's thread records; another thread may
// end the recording at once.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "pc/keyboard.h"

class KeyRecorder {
  public:
    // Writes to `file`, which stays the caller's: a comment naming the program and the time,
    // and the settings file's bytes in hex (or that it was missing).
    KeyRecorder(std::FILE* file, std::string_view program, std::string_view when,
                const std::optional<std::string>& settingsBytes);

    void FoundNoKey();
    void KeyTaken(BiosKey key);
    void BreakTaken();
    // The program ended with `status`; `leftInBuffer` is a key it found there and did not take.
    void ProgramEnded(int status, std::optional<BiosKey> leftInBuffer);
    // The process ends at once (`why`): the looks since the last key are written, and nothing
    // after them.
    void EndAtOnce(std::string_view why);

  private:
    void WriteLocked(const std::string& text);
    // The waits since the last key, then `item` (if any), as a line; empty if both are.
    std::string LineLocked(const std::string& item);

    std::mutex mutex_;
    std::FILE* file_;
    uint64_t idleLooks_ = 0;
    bool ended_ = false;
};

// The key script's token for a key word: 'w', space, enter, up, x59, 200...
std::string KeyScriptToken(BiosKey key);
// The key script's items for `looks` looks that found no key: "wait N", as several where N
// would pass the 2^32 - 1 a wait holds; empty for none.
std::string KeyScriptWaits(uint64_t looks);
