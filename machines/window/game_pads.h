#pragma once
// SDL's game controllers, each steering the player PadPlayers seats it on (the first connected
// player 1, the next player 2, ...): a push of the d-pad or the left stick puts the player's
// key for that direction into the keyboard buffer, once per push; A and Start put Space.

#include <SDL2/SDL.h>

#include <array>
#include <optional>

#include "pc/keyboard/keyboard.h"
#include "pc/keyboard/pad_players.h"

class GamePads {
  public:
    explicit GamePads(const SteeringKeys& keys);
    ~GamePads();
    GamePads(const GamePads&) = delete;
    GamePads& operator=(const GamePads&) = delete;

    // Takes a controller event (others are ignored); its keys go into `keyboard`.
    void Take(const SDL_Event& event, Keyboard& keyboard);

    // The player the pad with this joystick instance steers, if any.
    std::optional<int> PlayerOf(SDL_JoystickID pad) const { return players_.PlayerOf(pad); }

  private:
    void Connect(int deviceIndex);
    void Disconnect(SDL_JoystickID id);
    void Give(std::optional<PadPush> push, Keyboard& keyboard) const;

    SteeringKeys keys_;
    bool open_;
    PadPlayers players_;
    std::array<SDL_GameController*, 5> controllers_{};  // by player, slot 0 unused
};
