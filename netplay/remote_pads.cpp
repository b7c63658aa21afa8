/*
 * Keeps the seats of players 2 to 4 and turns a peer's messages into a Reply for the host to act
 * on. Seat binds a peer to a player, Take finds that player through PlayerOf, and Leave unbinds
 * it. A seat is free (not held), taken (held with a peer) or waiting (held without one).
 */
#include "netplay/remote_pads.h"

#include <variant>

#include "net/message_codec.h"
#include "pc/keyboard/pad_steering.h"

namespace {

RemotePads::Reply Dropped() {
    RemotePads::Reply reply;
    reply.drop = true;
    return reply;
}

RemotePads::Reply Pressing(std::optional<BiosKey> key) {
    RemotePads::Reply reply;
    reply.key = key;
    return reply;
}

}  // namespace

std::optional<net::Seat> RemotePads::Seat(uint32_t peer, uint8_t asked, const net::SlotToken& token,
                                          const net::SlotToken& freshToken) {
    auto take = [&](uint8_t player, const net::SlotToken& held) {
        seats_[player] = SeatState{true, peer, held, std::nullopt};
        return net::Seat{player, held};
    };
    const net::SlotToken none{};
    // A token takes back its waiting seat whatever `asked` says: player 3's token gives seat 3
    // even to a Join asking for 2.
    if (token != none)
        for (uint8_t player = 2; player <= 4; ++player)
            if (seats_[player].held && !seats_[player].peer && seats_[player].token == token)
                return take(player, token);
    auto isFree = [&](uint8_t player) { return !seats_[player].held; };
    if (asked >= 2 && asked <= 4 && isFree(asked)) return take(asked, freshToken);
    // A request that is taken or out of range falls to the lowest free seat: asking for 3 while 3
    // is held and 2 is free gives 2.
    for (uint8_t player = 2; player <= 4; ++player)
        if (isFree(player)) return take(player, freshToken);
    return std::nullopt;
}

void RemotePads::Leave(uint32_t peer) {
    rates_.erase(peer);
    // The seat stays held, so a newcomer without its token is not given it; the lag goes, as the
    // old connection measured it.
    for (SeatState& seat : seats_)
        if (seat.peer == peer) seat = SeatState{true, std::nullopt, seat.token, std::nullopt};
}

std::optional<uint8_t> RemotePads::PlayerOf(uint32_t peer) const {
    for (uint8_t player = 2; player <= 4; ++player)
        if (seats_[player].peer == peer) return player;
    return std::nullopt;
}

std::optional<uint16_t> RemotePads::LagMs(int player) const {
    if (player < 2 || player > 4) return std::nullopt;
    return seats_[static_cast<size_t>(player)].lagMs;
}

RemotePads::Reply RemotePads::Take(uint32_t peer, std::span<const uint8_t> message,
                                   Clock::time_point now) {
    Rate& rate = rates_[peer];
    // A new entry's count is 0, so its second starts now; later the count restarts with the first
    // message a second or more after `since`.
    if (rate.messages == 0 || now - rate.since >= std::chrono::seconds(1)) rate = Rate{now, 0};
    if (++rate.messages > kMessagesPerSecond) return Dropped();

    const auto decoded = net::Decode(message);
    const auto* any = std::get_if<net::Message>(&decoded);
    if (!any) return Dropped();
    const auto player = PlayerOf(peer);
    if (const auto* ping = std::get_if<net::Ping>(any)) {
        if (player) seats_[*player].lagMs = net::KnownLagMs(ping->lagMs);
        Reply reply;
        reply.pong = ping->nonce;
        return reply;
    }
    if (const auto* steer = std::get_if<net::Steer>(any)) {
        // A peer without a seat is ignored, not dropped, so it can go on watching.
        if (!player) return {};
        return Pressing(PadKeyWord(keys_[*player][steer->direction], steer->direction));
    }
    if (std::holds_alternative<net::Space>(*any)) {
        if (!player) return {};
        return Pressing(kPadSpaceKey);
    }
    return Dropped();  // no peer may send anything else
}
