#pragma once
// Owners of SDL's objects: each is destroyed with its own SDL call when its owner goes.

#include <SDL2/SDL.h>

#include <memory>

struct SdlDestroyer {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

using WindowHandle = std::unique_ptr<SDL_Window, SdlDestroyer>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDestroyer>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlDestroyer>;
using SurfaceHandle = std::unique_ptr<SDL_Surface, SdlDestroyer>;

// SDL's video and event subsystems, open for the owner's lifetime.
class SdlVideoSession {
  public:
    SdlVideoSession() : open_(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {}
    ~SdlVideoSession() {
        if (open_) SDL_Quit();
    }
    SdlVideoSession(const SdlVideoSession&) = delete;
    SdlVideoSession& operator=(const SdlVideoSession&) = delete;

    bool IsOpen() const { return open_; }

  private:
    bool open_;
};
