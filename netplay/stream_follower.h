#pragma once
// A follower's keyboard, fed by a network game's host's stream (as KeyScriptPlayer is fed by a
// key script): each look of the program finds what the host's look found, and each look for
// the break key (a text write, a key read, the end) what the host's found there, so the break
// is acted on at the very point where the host's DOS acted on it; either waits for the stream
// where it has not come yet. At each round's end the picture's digest is compared with the
// host's, and at the program's end its status and the screen it ended on: every difference is
// kept as a mismatch, never passed over. The stream may come from another thread, in any
// chunks.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/messages.h"
#include "pc/keyboard/keyboard.h"
#include "pc/scripts/look_hand_off.h"
#include "pc/video/video.h"

class StreamFollower : public LookFollower {
  public:
    // The stream's next message, from any thread; false (and a mismatch kept) for one that
    // cannot come there: no Start first, a second Start, anything after End, a message that
    // is not the stream's. A Lag is kept for LagMs, apart from the looks.
    bool Take(const net::Message& message);
    // The stream ends here (the connection is gone): a program waiting for more ends.
    void Close();

    struct Settings {
        bool started = false;  // false: the stream closed before its Start
        std::optional<std::vector<uint8_t>> bytes;
    };
    // Waits for the stream's Start: the host's settings file.
    Settings AwaitStart();

    // The program's looks find the host's. Spent once the stream has ended. A look where the
    // host's next item is its break finds the break's word (the host's look found a key it
    // never took, or that word).
    Step Idle(Keyboard& keyboard) override;
    Step Await(Keyboard& keyboard) override;
    // The program looks for the break key: the host's look for it there found none, or found
    // the break (noted in `keyboard`, for the program's DOS to act on). False where the stream
    // ended before this point: the host's program was ended before it (or its stream cut).
    bool BreakLooked(Keyboard& keyboard) override;
    // A graphics screen closes on `picture`: the host's next item must be this round's end,
    // with the same digest.
    void RoundEnded(const Framebuffer& picture) override;
    // The program ended with `status` on the screen of `screenDigest`: the host's must have
    // too, with the same status and, unless it was ended at once, the same screen.
    void ProgramEnded(int status, uint64_t screenDigest) override;

    std::vector<std::string> Mismatches() const;
    // Player (2..4)'s lag as the host's last Lag for it gave it; none before one came, for
    // one the host did not know, or another player.
    std::optional<uint16_t> LagMs(int player) const;

    // The looks the stream holds for the program so far.
    Backlog Waiting() const override;
    // The host's exit status, once its End has come.
    std::optional<int> HostsEnd() const override;

  private:
    using Items = std::deque<net::Message>;

    // One item of the stream's looks: a look's, with the looks for the break folded into it
    // before it.
    void TakeItemLocked(const net::Message& item);
    // The item in front, waited for; none when the stream ended before it.
    net::Message* FrontLocked(std::unique_lock<std::mutex>& lock);
    // The first item that is not a look for the break key, waited for; end() when the stream
    // ended before one. The looks for the break before it stay for the program's own.
    Items::iterator LookItemLocked(std::unique_lock<std::mutex>& lock);
    // The host's looks for the break before `item` came where this program did not look for
    // the break: they are dropped, and told.
    Items::iterator PassBreakLooksLocked(Items::iterator item);
    void MismatchLocked(std::string what) { mismatches_.push_back(std::move(what)); }
    // Where the program looks for the break key differs from the host's: told once, as what
    // follows differs too.
    void PlacesDifferLocked(std::string what);
    // What the program's look (or its wait for a key) gets from the items in front.
    Step LookLocked(std::unique_lock<std::mutex>& lock, Keyboard& keyboard, bool awaiting);

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    Items items_;
    size_t breakLookItems_ = 0;    // the NoBreak items among them
    bool breakWordGiven_ = false;  // a look found the word of the Break in front
    bool extraBreakLook_ = false;  // the program's next look for the break is none of the host's
    bool started_ = false;
    std::optional<std::vector<uint8_t>> settings_;
    bool ended_ = false;   // End has come
    bool closed_ = false;  // nothing more will come
    bool leftGiven_ = false;
    uint64_t looksWaiting_ = 0;
    std::optional<int> hostsEnd_;
    uint16_t rounds_ = 0;
    std::vector<std::string> mismatches_;
    bool placesDiffered_ = false;
    std::array<std::optional<uint16_t>, 5> lagsMs_{};  // players 2..4
};
