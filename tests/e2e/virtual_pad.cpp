// Preloaded (LD_PRELOAD) into kormivex by the end-to-end test of the game controllers: before
// the program starts it connects one of SDL's virtual game controllers, which needs no
// hardware, and then presses its buttons as the lines of the FIFO named by KX_VIRTUAL_PAD_FIFO
// ask: up, right, down, left (the d-pad), a, start.

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

SDL_GameControllerButton ButtonNamed(const std::string& name) {
    if (name == "up") return SDL_CONTROLLER_BUTTON_DPAD_UP;
    if (name == "right") return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    if (name == "down") return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    if (name == "left") return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    if (name == "a") return SDL_CONTROLLER_BUTTON_A;
    if (name == "start") return SDL_CONTROLLER_BUTTON_START;
    return SDL_CONTROLLER_BUTTON_INVALID;
}

void PressAsAsked(SDL_Joystick* pad, std::string fifo) {
    std::ifstream commands(fifo);
    for (std::string name; std::getline(commands, name);) {
        SDL_GameControllerButton button = ButtonNamed(name);
        if (button == SDL_CONTROLLER_BUTTON_INVALID) {
            std::fprintf(stderr, "virtual pad: no button '%s'\n", name.c_str());
            continue;
        }
        SDL_JoystickSetVirtualButton(pad, button, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        SDL_JoystickSetVirtualButton(pad, button, 0);
    }
}

__attribute__((constructor)) void ConnectVirtualPad() {
    const char* fifo = std::getenv("KX_VIRTUAL_PAD_FIFO");
    if (!fifo) return;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    SDL_Joystick* pad = nullptr;
    int index = -1;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 &&
        (index = SDL_JoystickAttachVirtualEx(&desc)) >= 0)
        pad = SDL_JoystickOpen(index);
    if (!pad) {
        std::fprintf(stderr, "virtual pad: %s\n", SDL_GetError());
        return;
    }
    std::thread(PressAsAsked, pad, std::string(fifo)).detach();
}

}  // namespace
