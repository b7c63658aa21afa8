// Preloaded (LD_PRELOAD) into kormivex by the end-to-end tests of the game controllers: before
// the program starts it connects KX_VIRTUAL_PADS (default 1) of SDL's virtual game
// controllers, which need no hardware, one after the other, and then presses their buttons as
// the lines of the FIFO named by KX_VIRTUAL_PAD_FIFO ask: a button (up, right, down, left: the
// d-pad; a, start) of the first pad, or a pad's number (from 1, in the order they connected)
// and a button, as in "3 left".

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

void PressAsAsked(std::vector<SDL_Joystick*> pads, std::string fifo) {
    std::ifstream commands(fifo);
    for (std::string line; std::getline(commands, line);) {
        size_t pad = 1;
        std::string name = line;
        if (const size_t space = line.find(' '); space != std::string::npos) {
            pad = std::strtoul(line.c_str(), nullptr, 10);
            name = line.substr(space + 1);
        }
        SDL_GameControllerButton button = ButtonNamed(name);
        if (button == SDL_CONTROLLER_BUTTON_INVALID || pad < 1 || pad > pads.size()) {
            std::fprintf(stderr, "virtual pad: no pad and button '%s'\n", line.c_str());
            continue;
        }
        SDL_JoystickSetVirtualButton(pads[pad - 1], button, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        SDL_JoystickSetVirtualButton(pads[pad - 1], button, 0);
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
    const char* count = std::getenv("KX_VIRTUAL_PADS");
    const int padCount = count ? std::atoi(count) : 1;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "virtual pad: %s\n", SDL_GetError());
        return;
    }
    std::vector<SDL_Joystick*> pads;
    for (int i = 0; i < padCount; ++i) {
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        SDL_Joystick* pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        if (!pad) {
            std::fprintf(stderr, "virtual pad %d: %s\n", i + 1, SDL_GetError());
            return;
        }
        pads.push_back(pad);
    }
    std::thread(PressAsAsked, std::move(pads), std::string(fifo)).detach();
}

}  // namespace
