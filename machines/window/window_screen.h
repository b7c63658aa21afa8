#pragma once
// The window that is the PC's monitor: it shows the latest text screen or graphics screen of
// the video memory at 4:3, filling the window sharply (or at a whole scale only), windowed or
// full screen.

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/expected.h"
#include "machines/window/sdl_handles.h"
#include "machines/window/software_frame.h"
#include "pc/video/screen_copy.h"
#include "pc/video/screen_picture.h"
#include "pc/video/video.h"

// What presenting has cost so far, for each picture size.
struct PresentCost {
    PixelSize picture;
    int64_t frames = 0;
    int64_t drawUs = 0;  // copying the video memory, drawing the pixels, the texture upload
    int64_t maxDrawUs = 0;
    int64_t presentUs = 0;  // handing the display its pixels, which may wait for it
};

class WindowScreen {
  public:
    // A window titled `title`, sized for the text screen as WindowSizeFor says for the desktop,
    // with `icon` (16 x 16 standard colour numbers; none if empty) from its first showing on.
    // SDL's reason when it cannot be opened.
    static Expected<std::unique_ptr<WindowScreen>> Open(const char* title, Scaling scaling,
                                                        std::span<const uint8_t> icon = {});

    // Presents the video memory if it changed since the last frame, or the cursor blinked, or
    // the window needs a new frame; true if it presented one.
    bool Show(const Video& video, bool cursorLit);
    // The window's pixels were lost or its size changed: the next Show presents again.
    void NeedsRedraw() { redraw_ = true; }
    // The renderer lost its textures: the next Show uploads the picture again.
    void TexturesLost();
    // Full screen and back. With no window manager to carry the request out, the window itself
    // is moved and sized to cover its display, and put back.
    void ToggleFullscreen();

    void SetTitle(const std::string& title);

    // From now on `text` is drawn over the bottom rows of what is shown (DrawNotice).
    void ShowNotice(std::string text);

    // How long the display takes to show one frame.
    std::chrono::microseconds RefreshInterval() const;

    const std::vector<PresentCost>& Costs() const { return costs_; }

  private:
    // `renderer` none: the window draws its pixels itself (SoftwareFrame).
    WindowScreen(WindowHandle window, RendererHandle renderer, Scaling scaling);

    // Draws the picture through the renderer and presents it; true.
    bool Present(std::chrono::steady_clock::time_point start);
    // Draws what changed of the picture into the window's own pixels (all of it when `whole`)
    // and hands the display those parts; true if any changed.
    bool PresentDrawn(std::chrono::steady_clock::time_point start, bool whole);
    // One more frame drawn in `drawUs` and presented in `presentUs`.
    void Count(int64_t drawUs, int64_t presentUs);

    void Upload();
    // Uploads the pixels of `part` of the picture alone, the texture otherwise as it was.
    void UploadPart(const PixelRect& part);
    // Copies the picture onto the output as `place` says: the sharp way through a texture of
    // whole-factor pixels filtered linearly, or each pixel repeated.
    void Copy(const PicturePlacement& place);
    // The picture at whole factors (scaleX, scaleY) in sharp_, made again only when it changed.
    bool DrawSharp(int scaleX, int scaleY);
    bool Fullscreen() const;
    // A bigger picture than the window holds grows the window (never while full screen).
    void FitWindowTo(PixelSize shown);
    PresentCost& CostOf(PixelSize picture);

    WindowHandle window_;
    RendererHandle renderer_;  // none when the window draws its pixels itself
    const Scaling scaling_;
    TextureHandle texture_;
    PixelSize textureSize_;
    TextureHandle sharp_;  // the picture with each pixel repeated, filtered linearly when shown
    PixelSize sharpSize_;
    bool sharpStale_ = true;
    PixelRect sharpStalePart_;  // a part of sharp_ to draw again, if not empty
    // Full screen made by hand (no window manager), and where the window was before it.
    bool fullscreenByHand_ = false;
    SDL_Rect windowed_{};

    ScreenCopy copy_;  // of the video memory, last taken
    const TextFont& font_;

    std::string notice_;            // drawn over the picture, if not empty
    PixelSize picture_;             // the pixels of what is shown
    std::vector<uint32_t> pixels_;  // picture_ as 0x00RRGGBB
    PixelSize shownSize_;           // picture_ as the monitor showed it
    bool redraw_ = true;
    bool reupload_ = false;

    // Drawn by the window itself: into this surface of this size, these parts last.
    SoftwareFrame drawn_;
    const SDL_Surface* surface_ = nullptr;
    PixelSize surfaceSize_;
    std::vector<SDL_Rect> rects_;

    std::vector<PresentCost> costs_;
};

// "640x400: 1234 frames, drawing 250 us (max 900), presenting 16000 us", one line each.
void PrintPresentCosts(std::ostream& out, const std::vector<PresentCost>& costs);
