/*
 * Builds the lag lines and window titles from optional measurements. PlayersLagText lists the
 * players whose lag is known, and Joined puts that list behind a round trip or a title, with no
 * dangling separator when it is empty. PlayerLagLine writes an unknown lag out instead of leaving
 * it away.
 */
#include "netplay/lag_text.h"

namespace {

// `text` after `head`, joined by " - ", or `head` alone when `text` is empty.
std::string Joined(std::string head, std::string_view text) {
    if (!text.empty()) head.append(" - ").append(text);
    return head;
}

}  // namespace

std::string PlayersLagText(const PlayersLagMs& lagsMs, int except) {
    std::string text;
    for (size_t player = 1; player < lagsMs.size(); ++player) {
        // The loop starts at 1, so an `except` of 0 matches no player and leaves none out.
        if (!lagsMs[player] || static_cast<int>(player) == except) continue;
        if (!text.empty()) text += ", ";
        text += "player " + std::to_string(player) + ": " + std::to_string(*lagsMs[player]) + " ms";
    }
    return text;
}

std::string PlayerLagLine(int player, std::optional<uint16_t> lagMs) {
    return "lag of player " + std::to_string(player) + ": " +
           (lagMs ? std::to_string(*lagMs) + " ms" : "unknown");
}

std::string FollowersLagText(std::optional<uint16_t> roundTripMs, const PlayersLagMs& lagsMs,
                             int seat) {
    const std::string own = roundTripMs ? "round trip " + std::to_string(*roundTripMs) + " ms" : "";
    // Joined with an empty head would start the text with the separator, giving " - player 3: 60
    // ms"; without a round trip the list stands alone.
    return own.empty() ? PlayersLagText(lagsMs, seat) : Joined(own, PlayersLagText(lagsMs, seat));
}

std::string HostsTitle(std::string_view program, std::string_view code,
                       const PlayersLagMs& lagsMs) {
    return Joined(std::string(program) + " - room " + std::string(code), PlayersLagText(lagsMs));
}

std::string FollowersTitle(std::string_view program, std::string_view code,
                           std::optional<uint8_t> seat, std::string_view lagText, bool mismatched) {
    std::string title = std::string(program) + " - following " + std::string(code);
    if (seat) title += " as player " + std::to_string(*seat);
    title = Joined(std::move(title), lagText);
    if (mismatched) title += " - NOT THE HOST'S GAME";
    return title;
}
