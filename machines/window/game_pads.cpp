/*
 * Turns SDL controller events into pushes for the seated players. Take routes each event: a device
 * coming or going changes the seats in players_ and the open handles in controllers_, which share
 * the player number as index, while buttons and the left stick go to players_, whose answer is
 * returned. The two must change together, or a handle would outlive its seat.
 */
#include "machines/window/game_pads.h"

namespace {

std::optional<PadButton> ButtonOf(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::Right;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::Left;
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::A;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        default:
            return std::nullopt;
    }
}

}  // namespace

GamePads::GamePads() : open_(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {}

GamePads::~GamePads() {
    // Closed before the subsystem quits; slots without a pad are null.
    for (SDL_GameController* controller : controllers_)
        if (controller) SDL_GameControllerClose(controller);
    if (open_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void GamePads::Connect(int deviceIndex) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // Already open: SDL also announces the pads there were at the start.
    if (players_.PlayerOf(id)) return;
    // The seat comes first because its number picks the handle's slot; if opening fails, the seat
    // is given back for another pad.
    const std::optional<int> player = players_.Connect(id);
    if (!player) return;
    controllers_[static_cast<size_t>(*player)] = SDL_GameControllerOpen(deviceIndex);
    if (!controllers_[static_cast<size_t>(*player)]) players_.Disconnect(id);
}

void GamePads::Disconnect(SDL_JoystickID id) {
    if (const std::optional<int> player = players_.PlayerOf(id)) {
        SDL_GameControllerClose(controllers_[static_cast<size_t>(*player)]);
        // Cleared so that the destructor does not close the handle again.
        controllers_[static_cast<size_t>(*player)] = nullptr;
        players_.Disconnect(id);
    }
}

std::optional<PadPush> GamePads::Take(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // Here `which` is a device index; in the other controller events it is the joystick
            // instance.
            Connect(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            Disconnect(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (const std::optional<PadButton> button = ButtonOf(event.cbutton.button))
                return players_.Pressed(event.cbutton.which, *button);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ||
                event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                return players_.StickMoved(event.caxis.which,
                                           event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 1,
                                           event.caxis.value);
            break;
    }
    return std::nullopt;
}
