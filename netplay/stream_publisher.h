#pragma once
// A network game's host's stream, made as the program runs: Start with the settings file's
// bytes, then what each look at the keyboard found (as the key recorder has it: runs of looks
// that found no key, the key words taken, the break), the picture's digest at each round's
// end, and the End. Each message goes to `publish` as it is made; a run of empty looks goes at
// the latest every kMaxNoKeyRun looks, so followers keep up. On the program's thread, but for
// EndAtOnce, which may come from any.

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
    void BreakTaken() override;
    void ProgramEnded(int status, std::optional<BiosKey> leftInBuffer) override;
    void RoundEnded(const Framebuffer& picture) override;
    // The program is ended at once where it is (its window closed), from any thread: the looks
    // so far and End with `status` go out, and nothing after them.
    void EndAtOnce(int status);

  private:
    void NoKeys(uint64_t looks) override;
    void Key(BiosKey key) override;
    void Break() override;
    void Ended(int status, std::optional<BiosKey> left) override;

    std::mutex mutex_;  // the hooks' and EndAtOnce's
    Publish publish_;
    KeyboardLooks looks_{*this};
    uint16_t rounds_ = 0;
    bool ended_ = false;  // End went out
};
