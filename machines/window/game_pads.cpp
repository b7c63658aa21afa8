#include "machines/window/game_pads.h"

namespace {

int DirectionOfButton(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return 1;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return 2;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return 3;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

GamePads::GamePads(const SteeringKeys& keys)
    : keys_(keys), open_(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {}

GamePads::~GamePads() {
    for (Pad& pad : pads_)
        if (pad.controller) SDL_GameControllerClose(pad.controller);
    if (open_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

GamePads::Pad* GamePads::Find(SDL_JoystickID id) {
    for (int player = 1; player <= 4; ++player)
        if (pads_[player].controller && pads_[player].id == id) return &pads_[player];
    return nullptr;
}

std::optional<int> GamePads::PlayerOf(SDL_JoystickID id) const {
    for (int player = 1; player <= 4; ++player)
        if (pads_[player].controller && pads_[player].id == id) return player;
    return std::nullopt;
}

void GamePads::Connect(int deviceIndex) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (Find(id)) return;  // already open: SDL also announces the pads there were at the start
    for (int player = 1; player <= 4; ++player) {
        if (pads_[player].controller) continue;
        SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
        if (!controller) return;
        pads_[player] = Pad{};
        pads_[player].controller = controller;
        pads_[player].id = id;
        return;
    }
}

void GamePads::Disconnect(SDL_JoystickID id) {
    if (Pad* pad = Find(id)) {
        SDL_GameControllerClose(pad->controller);
        *pad = Pad{};
    }
}

void GamePads::Steer(int player, int direction, Keyboard& keyboard) {
    if (auto word = PadKeyWord(keys_[player][direction], direction)) keyboard.Push(*word);
}

void GamePads::Take(const SDL_Event& event, Keyboard& keyboard) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            Connect(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            Disconnect(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN: {
            auto player = PlayerOf(event.cbutton.which);
            if (!player) break;
            const uint8_t button = event.cbutton.button;
            if (int direction = DirectionOfButton(button))
                Steer(*player, direction, keyboard);
            else if (button == SDL_CONTROLLER_BUTTON_A || button == SDL_CONTROLLER_BUTTON_START)
                keyboard.Push(kPadSpaceKey);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto player = PlayerOf(event.caxis.which);
            if (!player) break;
            Pad& pad = pads_[*player];
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                pad.stickX = event.caxis.value;
            else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                pad.stickY = event.caxis.value;
            else
                break;
            std::optional<int> now = StickDirection(pad.stickX, pad.stickY, pad.stick);
            if (now && now != pad.stick) Steer(*player, *now, keyboard);
            pad.stick = now;
            break;
        }
    }
}
