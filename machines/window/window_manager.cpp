#include "machines/window/window_manager.h"

#include <SDL2/SDL_syswm.h>

#include <string>

bool HasWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        // An X window manager owns the selection WM_Sn of the screen it manages.
        Display* display = info.info.x11.display;
        const std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
        const Atom atom = XInternAtom(display, selection.c_str(), False);
        return XGetSelectionOwner(display, atom) != None;
    }
#endif
    return true;  // Wayland, Windows, macOS: the system itself manages windows
}
