#pragma once
// The remote players of a network game's host: which player each peer steers, and what each of
// its messages gives the program. A push becomes that player's configured key, as a game pad's
// does (pad_steering.h). Pure logic over plain values; no byte of a peer's reaches anything but
// the checked direction, Space and a ping's nonce.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "net/messages.h"
#include "pc/keyboard/keyboard.h"
#include "pc/keyboard/steering_keys.h"

class RemotePads {
  public:
    using Clock = std::chrono::steady_clock;
    // A peer may send this many messages in any second of its own; one more drops it.
    static constexpr int kMessagesPerSecond = 30;

    explicit RemotePads(const SteeringKeys& keys) : keys_(keys) {}

    // Seats a peer that joined: on the seat its token holds if nobody is on it (a rejoin), else
    // on the player it asked for (0: any) if free, else on the lowest free one from 2 up; a new
    // seat gets `freshToken`. None when every seat is held: the peer only watches.
    std::optional<net::Seat> Seat(uint32_t peer, uint8_t asked, const net::SlotToken& token,
                                  const net::SlotToken& freshToken);
    // The peer left; its seat stays for its token, and its player rides on as an absent one.
    void Leave(uint32_t peer);
    std::optional<uint8_t> PlayerOf(uint32_t peer) const;
    // The round trip player (2..4) reported in its last ping; none for another player, one
    // that is absent or has not measured one yet.
    std::optional<uint16_t> LagMs(int player) const;

    struct Reply {
        std::optional<BiosKey> key;    // for the keyboard
        std::optional<uint32_t> pong;  // the nonce to answer
        bool drop = false;             // the peer broke the rules
    };
    // One message a peer sent (any bytes), at `now`. A seated peer's ping also reports its
    // player's lag.
    Reply Take(uint32_t peer, std::span<const uint8_t> message, Clock::time_point now);

  private:
    struct SeatState {
        bool held = false;  // given to a peer once, so its token can take it back
        std::optional<uint32_t> peer;
        net::SlotToken token{};
        std::optional<uint16_t> lagMs;  // as its peer's last ping reported it
    };
    struct Rate {
        Clock::time_point since{};
        int messages = 0;
    };

    SteeringKeys keys_;
    std::array<SeatState, 5> seats_{};  // players 2..4
    std::map<uint32_t, Rate> rates_;
};
