#pragma once
// Where a machine hands what its program does at the keyboard: each look that found no key,
// each key word taken, each look for the break key and the break acted on go to the run's
// watchers (a key recorder, a network game's stream publisher), in order; each round's picture
// and the program's end, with the screen it ended on, go to them and to the run's follower (a
// keyboard fed by another run's looks: a host's stream), which compares them with that run's.
// A break goes to the watchers with the place where the program's DOS acted on it (which of
// its looks for the break, counted from its last look at the keyboard), and the follower, or a
// key script, notes the other run's break at that very place. Every machine hands off through one
// LookHandOff, so a recording, a stream and a follower see the same on the window, the page
// and the headless machine. On the program's thread.

#include <cstdint>
#include <optional>
#include <vector>

#include "pc/keyboard/keyboard.h"
#include "pc/scripts/key_script_player.h"
#include "pc/video/video.h"

// What watches a run at its keyboard.
class LookWatcher {
  public:
    virtual ~LookWatcher() = default;

    virtual void FoundNoKey() = 0;
    virtual void KeyTaken(BiosKey key) = 0;
    // A look for the break key (Machine::BreakLooked) found none; `keyWaits` as the Machine's.
    virtual void FoundNoBreak(bool /*keyWaits*/) {}
    // The break key, acted on at the program's `check`th look for it (1 for the first) since
    // its last look at the keyboard that found no key or took one.
    virtual void BreakTaken(uint32_t check) = 0;
    // A graphics screen closes on `picture` (under the video's lock): the end of a round.
    virtual void RoundEnded(const Framebuffer& /*picture*/) {}
    // The program ended with `status` on the screen of digest `screenDigest`
    // (ShownScreenDigest); `leftInBuffer` is a key it found there and did not take.
    virtual void ProgramEnded(int status, std::optional<BiosKey> leftInBuffer,
                              uint64_t screenDigest) = 0;
};

// A keyboard fed by another run's looks: each look of the program finds what that run's look
// found, waiting for it where it has not come yet; every difference at a round's end or at
// the program's end is the follower's to keep.
class LookFollower {
  public:
    using Step = KeyScriptPlayer::Step;

    virtual ~LookFollower() = default;

    // The program looked and found no key; it waits for a key (as KeyScriptPlayer's). Spent
    // once the other run's looks have ended.
    virtual Step Idle(Keyboard& keyboard) = 0;
    virtual Step Await(Keyboard& keyboard) = 0;
    // The program looks for the break key: the other run's break is noted in `keyboard` where
    // that run's DOS acted on it. May wait for the other run's looks. False where they ended
    // before this point: the program ends here.
    [[nodiscard]] virtual bool BreakLooked(Keyboard& keyboard) = 0;
    // A graphics screen closed on `picture`; may wait for the other run's round end.
    virtual void RoundEnded(const Framebuffer& picture) = 0;
    // The program ended with `status` on the screen of digest `screenDigest`.
    virtual void ProgramEnded(int status, uint64_t screenDigest) = 0;
    // The other run's exit status, once its end has come.
    virtual std::optional<int> HostsEnd() const = 0;

    // A follower that runs in real time (the window's, the page's) runs ahead of its wall
    // clock while more looks wait than these (30 frames, three of a host's runs of empty
    // looks): a late joiner catches up at once, and one that follows closely still plays at
    // the other run's pace.
    static constexpr uint64_t kCatchUpLooks = 90;
    struct Backlog {
        uint64_t looks = 0;  // the looks that wait for the program so far
        bool ready = false;  // the next look finds an item (or the end) without waiting
    };
    virtual Backlog Waiting() const = 0;
};

class LookHandOff {
  public:
    // Before the program starts: one more watcher (none for null); the follower that is the
    // program's keyboard (none for null).
    void Watch(LookWatcher* watcher);
    void Follow(LookFollower* follower) { follower_ = follower; }
    LookFollower* Follower() const { return follower_; }

    // The Machine's hooks of the same names.
    void FoundNoKey();
    void KeyTaken(BiosKey key);
    // The follower, or else `script` (the run's key script, if it plays one), notes the other
    // run's break here where that run took it here. False where the follower's other run
    // ended before this point: the program is to end here.
    [[nodiscard]] bool BreakLooked(Keyboard& keyboard, KeyScriptPlayer* script = nullptr);
    void FoundNoBreak(bool keyWaits);
    void BreakTaken();
    // The closing screen's picture goes to the watchers under the video's lock, and a copy to
    // the follower outside it: the follower may wait for the other run's round end, which
    // another thread (drawing under that lock) may bring.
    void GraphicsClosing(const Video& video);
    // The key left in `keyboard` is taken for the watchers, when there are any; the screen is
    // `video`'s.
    void ProgramEnded(int status, Keyboard& keyboard, const Video& video);

    // The status a run ends with whose keys ran out at a look: the other run's, when it ended
    // there, else `cutStatus`.
    int EndStatus(int cutStatus) const;

  private:
    std::vector<LookWatcher*> watchers_;
    LookFollower* follower_ = nullptr;
    // The looks for the break key that found none since the last look at the keyboard that
    // found no key or took one.
    uint32_t breakLooks_ = 0;
};
