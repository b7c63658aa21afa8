#pragma once
// The game controllers, each steering one player: the first connected steers player 1, the
// next player 2, and so on; a pad that goes leaves its player free for the next pad that
// comes. A push of the d-pad or the left stick puts the player's key for that direction into
// the keyboard buffer, once per push; A and Start put Space.

#include <SDL2/SDL.h>

#include <array>
#include <optional>

#include "pc/keyboard.h"
#include "pc/pad_steering.h"

class GamePads {
  public:
    explicit GamePads(const SteeringKeys& keys);
    ~GamePads();
    GamePads(const GamePads&) = delete;
    GamePads& operator=(const GamePads&) = delete;

    // Takes a controller event (others are ignored); its keys go into `keyboard`.
    void Take(const SDL_Event& event, Keyboard& keyboard);

    // The player the pad with this joystick instance steers, if any.
    std::optional<int> PlayerOf(SDL_JoystickID pad) const;

  private:
    struct Pad {
        SDL_GameController* controller = nullptr;
        SDL_JoystickID id = -1;
        int stickX = 0, stickY = 0;
        std::optional<int> stick;  // where the stick points
    };

    void Connect(int deviceIndex);
    void Disconnect(SDL_JoystickID id);
    Pad* Find(SDL_JoystickID id);
    void Steer(int player, int direction, Keyboard& keyboard);

    SteeringKeys keys_;
    bool open_;
    std::array<Pad, 5> pads_{};  // by player, slot 0 unused
};
