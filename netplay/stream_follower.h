#pragma once
// A follower's keyboard, fed by a network game's host's stream (as KeyScriptPlayer is fed by a
// key script): each look of the program finds what the host's look found, waiting for the
// stream where it has not come yet. At each round's end the picture's digest is compared with
// the host's, and at the program's end its status: every difference is kept as a mismatch,
// never passed over. The stream may come from another thread, in any chunks.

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
#include "pc/scripts/key_script_player.h"
#include "pc/video/video.h"

class StreamFollower {
  public:
    using Step = KeyScriptPlayer::Step;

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

    // The program looked and found no key; it waits for a key (as KeyScriptPlayer's). Spent
    // once the stream has ended.
    Step Idle(Keyboard& keyboard);
    Step Await(Keyboard& keyboard);
    // A graphics screen closes on `picture`: the host's next item must be this round's end,
    // with the same digest.
    void RoundEnded(const Framebuffer& picture);
    // The program ended with `status`: the host's must have too, with the same status.
    void ProgramEnded(int status);

    std::vector<std::string> Mismatches() const;
    // Player (2..4)'s lag as the host's last Lag for it gave it; none before one came, for
    // one the host did not know, or another player.
    std::optional<uint16_t> LagMs(int player) const;

    // A follower that runs in real time (the window's) runs ahead of its wall clock while more
    // looks wait than these (30 frames, three of the host's runs of empty looks): a late joiner
    // catches up at once, and one that follows closely still plays at the host's pace.
    static constexpr uint64_t kCatchUpLooks = 90;
    struct Backlog {
        uint64_t looks = 0;  // the looks the stream holds for the program so far
        bool ready = false;  // the next look finds an item (or the end) without waiting
    };
    Backlog Waiting() const;
    // The host's exit status, once its End has come.
    std::optional<int> HostsEnd() const;

  private:
    // The item in front, waited for; none when the stream ended before it.
    net::Message* FrontLocked(std::unique_lock<std::mutex>& lock);
    void MismatchLocked(std::string what) { mismatches_.push_back(std::move(what)); }
    // What the program's look (or its wait for a key) gets from the items in front.
    Step LookLocked(std::unique_lock<std::mutex>& lock, Keyboard& keyboard, bool awaiting);

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<net::Message> items_;
    bool started_ = false;
    std::optional<std::vector<uint8_t>> settings_;
    bool ended_ = false;   // End has come
    bool closed_ = false;  // nothing more will come
    bool leftGiven_ = false;
    uint64_t looksWaiting_ = 0;
    std::optional<int> hostsEnd_;
    uint16_t rounds_ = 0;
    std::vector<std::string> mismatches_;
    std::array<std::optional<uint16_t>, 5> lagsMs_{};  // players 2..4
};
