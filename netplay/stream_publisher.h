#pragma once
// A network game's host's stream, made as the program runs: Start with the settings file's
// bytes, then what each look at the keyboard found (as the key recorder has it: runs of looks
// that found no key, the key words taken), the looks for the break key that found none and the
// break where DOS acted on it, the picture's digest at each round's end, and the End with the
// digest of the screen the program ended on. Each message goes to `publish` as it is made; a
// run of empty looks goes at the latest every kMaxNoKeyRun looks, so followers keep up. The
// looks for the break go at once, so a follower that looks for it there learns without delay
// whether the host took it there; those a key read makes before it takes its key (a moment)
// go folded into that key's message, and those just before a run of empty looks into the
// run's. On the program's thread, but for EndAtOnce, which may come from any.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "net/messages.h"
#include "pc/scripts/keyboard_looks.h"
#include "pc/scripts/look_hand_off.h"
#include "pc/video/video.h"

class StreamPublisher : public LookWatcher, private LookSink {
  public:
    using Publish = std::function<void(const net::Message&)>;
    // Three looks a frame: 10 frames of a round.
    static constexpr uint64_t kMaxNoKeyRun = 30;

    // Publishes Start at once. `settings`: the settings file's bytes as the program reads
    // them (at most net::kMaxSettingsBytes), none when it is missing.
    StreamPublisher(std::optional<std::vector<uint8_t>> settings, Publish publish);

    void FoundNoKey() override;
    void KeyTaken(BiosKey key) override;
    void FoundNoBreak(bool keyWaits) override;
    void BreakTaken(uint32_t check) override;
    void ProgramEnded(int status, std::optional<BiosKey> leftInBuffer,
                      uint64_t screenDigest) override;
    void RoundEnded(const Framebuffer& picture) override;
    // The program is ended at once where it is (its window closed), from any thread: the looks
    // so far and End with `status` go out, with no screen (the program was stopped anywhere,
    // even amid drawing), and nothing after them.
    void EndAtOnce(int status);

  private:
    // The looks for the break since the last message, as a NoBreak of their own now; nothing
    // if there are none.
    void PublishBreakLooks();
    // Those looks, to fold into the next NoKey or Key (a NoBreak of their own first where
    // they are more than it holds).
    uint8_t FoldedBreakLooks();
    void NoKeys(uint64_t looks) override;
    void Key(BiosKey key) override;
    // The break's place is where it comes in the stream, among the looks for it.
    void Break(uint32_t check) override;
    void Ended(int status, std::optional<BiosKey> left) override;

    std::mutex mutex_;  // the hooks' and EndAtOnce's
    Publish publish_;
    KeyboardLooks looks_{*this};
    uint16_t rounds_ = 0;
    uint32_t breakLooks_ = 0;               // looks for the break not published yet
    std::optional<uint64_t> screenDigest_;  // of the screen the program ended on, for Ended
    bool ended_ = false;                    // End went out
};
