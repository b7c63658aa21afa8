#pragma once
// Records what a program took from its keyboard as a key script that replays the run: each key
// taken, preceded by `wait N` for the N looks at the keyboard that found no key before it, and
// the break key at the look for it where it was acted on (`break@N`). Every line is written out
// as it comes, whole or not at all, so a run cut short still leaves everything up to its last
// key. The program's thread records; another thread may end the recording at once.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "host/expected.h"
#include "pc/keyboard/keyboard.h"
#include "pc/scripts/keyboard_looks.h"
#include "pc/scripts/look_hand_off.h"

class KeyRecorder : public LookWatcher, private LookSink {
  public:
    // Will record into the file `path`, after `header` (whole lines); `program` names the
    // messages. Nothing is made or emptied before Start.
    KeyRecorder(std::string path, std::string header, std::string_view program);
    ~KeyRecorder() override;
    KeyRecorder(const KeyRecorder&) = delete;
    KeyRecorder& operator=(const KeyRecorder&) = delete;

    // Makes (or empties) the file and writes the header; why not when the file cannot be
    // opened for writing. A failed write of the header is a failed write, and a file made
    // here is then removed again.
    Expected<void> Start();

    void FoundNoKey() override;
    void KeyTaken(BiosKey key) override;
    void BreakTaken(uint32_t check) override;
    void ProgramEnded(int status, std::optional<BiosKey> leftInBuffer,
                      uint64_t screenDigest) override;
    // The process ends at once (`why` happened): the looks since the last key are written, and
    // nothing after them.
    void EndAtOnce(std::string_view why);

    // Whether a write failed. The first failure is told on standard error (the file and the
    // reason) and ends the recording there: it keeps its whole lines up to that one.
    bool Failed() const;

  private:
    // The items, each written as its line, under the lock.
    void NoKeys(uint64_t looks) override;
    void Key(BiosKey key) override;
    void Break(uint32_t check) override;
    void Ended(int status, std::optional<BiosKey> left) override;

    void WriteLocked(const std::string& text);
    // The waits since the last key, then `item` (if any), as a line; empty if both are.
    std::string LineLocked(const std::string& item);

    const std::string path_;
    const std::string header_;
    const std::string program_;
    mutable std::mutex mutex_;
    int fd_ = -1;
    uint64_t written_ = 0;  // bytes of whole lines in the file
    KeyboardLooks looks_{*this};
    std::string waits_;  // the waits before the next item
    bool ended_ = false;
    bool failed_ = false;
};

// The key script's token for a key word: 'w', space, enter, up, x59, 200...
std::string KeyScriptToken(BiosKey key);
// The key script's token for the break acted on at the `check`th look for it after the item
// before: break@1, break@2...
std::string KeyScriptBreak(uint32_t check);
// The key script's items for `looks` looks that found no key: "wait N", as several where N
// would pass the 2^32 - 1 a wait holds; empty for none.
std::string KeyScriptWaits(uint64_t looks);
