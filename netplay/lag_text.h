#pragma once
// What a network game's players see of its lag (NETWORK.md, Lag): the host's window title
// and page give each remote player's, a follower's its own round trip and the other players'.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Each player's lag in ms, by player number (1..4); none: unknown, or no player there.
using PlayersLagMs = std::array<std::optional<uint16_t>, 5>;

// "player 2: 45 ms, player 3: 60 ms": the players with a lag known, but `except` (0: none);
// empty when there are none.
std::string PlayersLagText(const PlayersLagMs& lagsMs, int except = 0);

// A line for one player's lag as a host knows it or a host's Lag tells it: "lag of player 3:
// 45 ms", or "lag of player 3: unknown" for none.
std::string PlayerLagLine(int player, std::optional<uint16_t> lagMs);

// A follower's: "round trip 45 ms - player 3: 60 ms", its own round trip (none: not measured
// yet) and the others' lag but its seat's (0: none); empty when nothing is known.
std::string FollowersLagText(std::optional<uint16_t> roundTripMs, const PlayersLagMs& lagsMs,
                             int seat);

// The host's window title: "kormivex - room CODE - player 2: 45 ms".
std::string HostsTitle(std::string_view program, std::string_view code, const PlayersLagMs& lagsMs);

// The follower's window title: "kormivex - following CODE as player 2 - round trip 45 ms -
// player 3: 60 ms", and " - NOT THE HOST'S GAME" once its game differs from the host's.
std::string FollowersTitle(std::string_view program, std::string_view code,
                           std::optional<uint8_t> seat, std::string_view lagText, bool mismatched);

// Players 2 to 4's lags as `source.LagMs(player)` gives them: a host's remote players', or
// those a follower's stream told.
template <typename Source>
PlayersLagMs RemoteLagsMs(const Source& source) {
    PlayersLagMs lagsMs;
    for (int player = 2; player <= 4; ++player)
        lagsMs[static_cast<size_t>(player)] = source.LagMs(player);
    return lagsMs;
}
