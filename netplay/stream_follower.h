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

    // The program's looks find the host's. Spent once the stream has ended.
    Step Idle(Keyboard& keyboard) override;
    Step Await(Keyboard& keyboard) override;
    // A graphics screen closes on `picture`: the host's next item must be this round's end,
    // with the same digest.
    void RoundEnded(const Framebuffer& picture) override;
    // The program ended with `status`: the host's must have too, with the same status.
    void ProgramEnded(int status) override;

    std::vector<std::string> Mismatches() const;
    // Player (2..4)'s lag as the host's last Lag for it gave it; none before one came, for
    // one the host did not know, or another player.
    std::optional<uint16_t> LagMs(int player) const;

    // The looks the stream holds for the program so far.
    Backlog Waiting() const override;
    // The host's exit status, once its End has come.
    std::optional<int> HostsEnd() const override;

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
