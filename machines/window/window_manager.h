#pragma once
// Whether a window manager looks after the window: without one (a bare X server), nobody
// carries out a request for full screen, and the window has to be made to cover the display
// by the program itself.

#include <SDL2/SDL.h>

bool HasWindowManager(SDL_Window* window);
