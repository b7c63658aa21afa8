#pragma once
// SDL's game controllers, each steering the player PadPlayers seats it on (the first connected
// player 1, the next player 2, ...): a push of the d-pad or the left stick is a push of that
// player's, once per push (A and Start: Space), which the window turns into the player's key
// for it (PadPushKey), or a follower's push.

#include <SDL2/SDL.h>

#include <array>
#include <optional>

#include "pc/keyboard/pad_players.h"

class GamePads {
  public:
    GamePads();
    ~GamePads();
    GamePads(const GamePads&) = delete;
    GamePads& operator=(const GamePads&) = delete;

    // Takes a controller event (others are ignored): the push it gives, if any.
    std::optional<PadPush> Take(const SDL_Event& event);

    // The player the pad with this joystick instance steers, if any.
    std::optional<int> PlayerOf(SDL_JoystickID pad) const { return players_.PlayerOf(pad); }

  private:
    void Connect(int deviceIndex);
    void Disconnect(SDL_JoystickID id);

    bool open_;
    PadPlayers players_;
    std::array<SDL_GameController*, 5> controllers_{};  // by player, slot 0 unused
};
