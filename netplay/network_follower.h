#pragma once
// A network game's follower at the relay, as NetworkHost is its host: it asks to join a room
// (Join), takes the relay's answer (Joined, or Refused, at the start or later), its seat
// (Seat), the answers to its pings (PingClock) and the host's stream, which it feeds to the
// program's keyboard (a StreamFollower); it gives the pushes of its own keys once seated, and
// its pings; and it keeps what a player is told, in one wording for every machine: the room
// it cannot join, a stream cut, the host's end, the host's lag reports, each difference from
// the host's game once. Pure: messages in, messages and text out, the time given; no socket,
// no thread. Each machine pumps it on its own thread (follower_link.h over a RelayLink).

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/messages.h"
#include "net/ping_clock.h"
#include "netplay/stream_follower.h"
#include "pc/keyboard/hid_usage.h"

class NetworkFollower {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // The relay's answer to the Join, and then the stream's Start, come within this each.
    static constexpr std::chrono::seconds kAnswerWait{10};
    // A stream that brings nothing for this long (no look, no answer to the pings every 2 s)
    // is cut: the relay's own idle limit, past which it would have closed a live connection.
    static constexpr std::chrono::seconds kSilenceLimit{60};

    struct Asked {
        std::string code;        // the room's code, as given
        uint8_t player = 0;      // the seat asked for: 2..4, or 0 for any
        net::SlotToken token{};  // the token of a seat held before, to take it again; 0s: none
        std::string room;        // the room as the lines name it; empty: its code
    };
    explicit NetworkFollower(Asked asked) : asked_(std::move(asked)) {}

    // The Join to send first, at `now`; none when the code is no room's (told).
    std::optional<net::Message> Join(TimePoint now);
    // A message from the relay, heard at `now`; bytes that do not decode are passed over (the
    // relay's are trusted no further than a peer's).
    void Heard(const net::Message& message, TimePoint now);
    void Heard(std::span<const uint8_t> bytes, TimePoint now);
    // The connection closed (or never opened), `why` in the system's words.
    static constexpr std::string_view kClosedByRelay = "the relay closed the connection";
    void Closed(std::string_view why = kClosedByRelay);
    // What is due at `now`: a Ping (once in the room, until the stream ends); and, before the
    // stream's Start, the wait given up when the relay or the host took too long.
    std::optional<net::Message> Due(TimePoint now);
    // A key of the follower's own pressed at `usage` (a pad presses kFollowerPadKeys): its push
    // for the host (follower_keys.h), once a seat is held and until the stream ends.
    std::optional<net::Message> Pressed(HidUsage usage) const;

    enum class Phase : uint8_t {
        Asking,     // the Join sent (or not yet), no answer
        InRoom,     // joined; the stream not begun
        Following,  // the stream began
        Ended,      // the host's End came
        Cut,        // refused, closed or given up before the End: nothing more comes
    };
    Phase State() const { return phase_; }
    // Once Cut: why, as its news told it ("cannot join the room CODE: there is no such room").
    const std::string& WhyCut() const { return whyCut_; }
    // The player the host seated this follower on (2..4); none while it only watches.
    std::optional<uint8_t> Seat() const;
    // The seat's token, which a Join of a new connection gives to take the seat again; all
    // zero while there is no seat.
    net::SlotToken Token() const { return seat_ ? seat_->token : net::SlotToken{}; }
    // The program's keyboard: the host's stream.
    StreamFollower& Stream() { return stream_; }
    const StreamFollower& Stream() const { return stream_; }
    // The lag as the player reads it: its own round trip and the other players' lag
    // (lag_text.h).
    std::string LagText() const;
    // Whether the game differed from the host's anywhere.
    bool Mismatched() const { return !stream_.Mismatches().empty(); }

    // What the player is to be told. A machine with a terminal prints the text after its
    // program's name ("kxsim: the host's game ended with status 0"), the page shows it as a
    // sentence of its own.
    struct News {
        enum class Kind : uint8_t {
            Cut,       // the room cannot be joined, or the stream was cut: the game is over here
            Mismatch,  // a difference from the host's game
            HostsEnd,  // the host's game ended
            Lag,       // a player's lag, as the host told it
        };
        Kind kind = Kind::Cut;
        std::string text;
        friend bool operator==(const News&, const News&) = default;
    };
    // What came since the last call, in order; each difference from the host's game once.
    std::vector<News> TakeNews();

  private:
    // Refused, closed or given up, for `why`; CutWith the whole line.
    void Cut(std::string_view why);
    void CutWith(std::string text);
    void Tell(News::Kind kind, std::string text) { news_.push_back({kind, std::move(text)}); }

    const Asked asked_;
    Phase phase_ = Phase::Asking;
    std::optional<TimePoint> waitingSince_;  // for the answer to the Join, then for the Start
    TimePoint lastHeard_{};                  // while the stream runs
    std::optional<net::Seat> seat_;
    net::PingClock pings_;
    StreamFollower stream_;
    std::vector<News> news_;
    size_t mismatchesTold_ = 0;
    std::string whyCut_;
};
