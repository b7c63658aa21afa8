#pragma once
// Which player each game pad steers, and what its pushes give: the first pad connected steers
// player 1, the next player 2, and so on; a pad that goes leaves its player free for the next
// pad that comes. A push of the d-pad or the left stick steers, once per push; A and Start
// give Space. Pure logic over plain values: the window's controllers and the page's pads each
// tell it what theirs do.

#include <array>
#include <cstdint>
#include <optional>

#include "pc/keyboard/keyboard.h"
#include "pc/keyboard/steering_keys.h"

enum class PadButton { Up, Right, Down, Left, A, Start };

struct PadPush {
    int player = 0;     // 1..4
    int direction = 0;  // 1..4 (up, right, down, left); 0 for Space
    friend bool operator==(const PadPush&, const PadPush&) = default;
};

class PadPlayers {
  public:
    using PadId = int64_t;  // the machine's own number for a pad, unique while it is there

    // Seats a pad that has no player yet on the lowest free one: that player, or none when
    // every player has a pad.
    std::optional<int> Connect(PadId pad);
    void Disconnect(PadId pad);
    std::optional<int> PlayerOf(PadId pad) const;

    // A button pressed down.
    std::optional<PadPush> Pressed(PadId pad, PadButton button) const;
    // The left stick moved: its axis `x` (0) or `y` (1, growing downwards) is now `value`,
    // -32768..32767.
    std::optional<PadPush> StickMoved(PadId pad, int axis, int value);

  private:
    struct Seat {
        std::optional<PadId> pad;
        std::array<int, 2> stick{};
        std::optional<int> pointing;  // where the stick points
    };
    std::array<Seat, 5> seats_{};  // by player, slot 0 unused
};

// The key word a push gives: the player's configured key for the direction (PadKeyWord), or
// Space; none for a key code 0.
std::optional<BiosKey> PadPushKey(const SteeringKeys& keys, const PadPush& push);
