/*
 * Keeps one seat per player, holding the pad and its last stick state, and turns button and stick
 * events into pushes that PadPushKey maps to key words. A pad has to be seated by Connect first:
 * until then Pressed and StickMoved give nothing.
 */
#include "pc/keyboard/pad_players.h"

#include "pc/keyboard/pad_steering.h"

std::optional<int> PadPlayers::Connect(PadId pad) {
    // A pad that connects again keeps its seat and its stick state.
    if (const std::optional<int> player = PlayerOf(pad)) return player;
    for (int player = 1; player <= 4; ++player) {
        if (seats_[player].pad) continue;
        seats_[player] = Seat{};
        seats_[player].pad = pad;
        return player;
    }
    return std::nullopt;
}

void PadPlayers::Disconnect(PadId pad) {
    if (const std::optional<int> player = PlayerOf(pad)) seats_[*player] = Seat{};
}

std::optional<int> PadPlayers::PlayerOf(PadId pad) const {
    for (int player = 1; player <= 4; ++player)
        if (seats_[player].pad == pad) return player;
    return std::nullopt;
}

std::optional<PadPush> PadPlayers::Pressed(PadId pad, PadButton button) const {
    const std::optional<int> player = PlayerOf(pad);
    if (!player) return std::nullopt;
    switch (button) {
        case PadButton::Up:
            return PadPush{*player, 1};
        case PadButton::Right:
            return PadPush{*player, 2};
        case PadButton::Down:
            return PadPush{*player, 3};
        case PadButton::Left:
            return PadPush{*player, 4};
        case PadButton::A:
        case PadButton::Start:
            return PadPush{*player, 0};
    }
    return std::nullopt;
}

std::optional<PadPush> PadPlayers::StickMoved(PadId pad, int axis, int value) {
    const std::optional<int> player = PlayerOf(pad);
    if (!player || axis < 0 || axis > 1) return std::nullopt;
    Seat& seat = seats_[*player];
    // An event brings one axis only, so the seat remembers the other and the direction is judged
    // from both.
    seat.stick[static_cast<size_t>(axis)] = value;
    const std::optional<int> now = StickDirection(seat.stick[0], seat.stick[1], seat.pointing);
    // Only a new direction counts as a push. With y at 0, x = 20000 gives 2 (right), 25000 gives
    // nothing more, 10000 still holds the direction, and 5000 releases it, so the next 20000
    // pushes again.
    const bool pushed = now && now != seat.pointing;
    seat.pointing = now;
    if (!pushed) return std::nullopt;
    return PadPush{*player, *now};
}

std::optional<BiosKey> PadPushKey(const SteeringKeys& keys, const PadPush& push) {
    if (push.direction == 0) return kPadSpaceKey;
    return PadKeyWord(keys[static_cast<size_t>(push.player)][static_cast<size_t>(push.direction)],
                      push.direction);
}
