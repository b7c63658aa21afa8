#include "machines/window/window_screen.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cstring>
#include <ostream>

#include "machines/window/window_manager.h"
#include "pc/fonts/fonts.h"
#include "pc/video/notice_picture.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

// The desktop space a window may take on the display it is on (or would be on).
PixelSize DesktopSpace(int displayIndex) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(displayIndex < 0 ? 0 : displayIndex, &usable) == 0)
        return {usable.w, usable.h};
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(displayIndex < 0 ? 0 : displayIndex, &mode) == 0)
        return {mode.w, mode.h};
    return MonitorSize(kTextPicture);
}

// Whether the accelerated renderer's OpenGL is drawn by the processor, as Mesa's llvmpipe,
// softpipe and swrast draw it. Asked of a hidden window of its own, before the real one opens.
bool OpenGlDrawnByProcessor() {
    const WindowHandle probe(SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN));
    if (!probe) return false;
    const RendererHandle renderer(SDL_CreateRenderer(probe.get(), -1, SDL_RENDERER_ACCELERATED));
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer.get(), &info) != 0 ||
        std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    // The renderer's context is current: its driver names itself.
    using GetString = const GLubyte* (*)(GLenum);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto* name = getString ? reinterpret_cast<const char*>(getString(GL_RENDERER)) : nullptr;
    return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
                    std::strstr(name, "Software Rasterizer"));
}

// Whether the window draws its picture itself into its own pixels (SDL's window surface),
// handing the display only the parts that changed (SoftwareFrame): where OpenGL is drawn by the
// processor, so that presenting through the GL driver costs many times more (a blink of the
// cursor at 1440x1080: about 30 ms over llvmpipe's threads), and the surface holds pixels as
// the picture does. A renderer named in SDL_RENDER_DRIVER is taken as it stands.
bool DrawsOnProcessor(SDL_Window* window) {
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) || !OpenGlDrawnByProcessor()) return false;
    // The window's pixels go straight to the display, not through a GL texture again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const SDL_Surface* surface = SDL_GetWindowSurface(window);
    return surface && surface->format->format == SDL_PIXELFORMAT_RGB888;
}

// The renderer the window draws with otherwise: accelerated, or SDL's software one where
// there is none.
RendererHandle CreateRenderer(SDL_Window* window) {
    RendererHandle renderer(
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (!renderer) renderer.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE));
    return renderer;
}

// Gives `window` the icon (16 x 16 standard colour numbers), each pixel repeated 4 times each
// way, as the installed 64 x 64 icon shows it.
void SetWindowIcon(SDL_Window* window, std::span<const uint8_t> icon) {
    constexpr int kSide = 16;
    constexpr int kIconScale = 4;
    constexpr int kScaledSide = kSide * kIconScale;
    SurfaceHandle surface(
        SDL_CreateRGBSurfaceWithFormat(0, kScaledSide, kScaledSide, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface || static_cast<int>(icon.size()) != kSide * kSide) return;
    for (int y = 0; y < kScaledSide; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                y * surface->pitch);
        for (int x = 0; x < kScaledSide; ++x)
            row[x] = 0xFF000000 |
                     kStandardColors[icon[(y / kIconScale) * kSide + x / kIconScale] & 0x0F];
    }
    SDL_SetWindowIcon(window, surface.get());
}

}  // namespace

Expected<std::unique_ptr<WindowScreen>> WindowScreen::Open(const char* title, Scaling scaling,
                                                           std::span<const uint8_t> icon) {
    const PixelSize shown = MonitorSize(kTextPicture);
    const PixelSize size = WindowSizeFor(shown, DesktopSpace(0), scaling);
    WindowHandle window(SDL_CreateWindow(
        title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN));
    if (!window) return Failure{SDL_GetError()};
    SDL_SetWindowMinimumSize(window.get(), shown.width / 2, shown.height / 2);
    // Shown once it has its icon, so nothing ever sees it without.
    if (!icon.empty()) SetWindowIcon(window.get(), icon);
    SDL_ShowWindow(window.get());

    RendererHandle renderer;
    if (!DrawsOnProcessor(window.get())) {
        // Textures are scaled by repeating their pixels unless told otherwise.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        renderer = CreateRenderer(window.get());
        if (!renderer) return Failure{SDL_GetError()};
    }
    return std::unique_ptr<WindowScreen>(
        new WindowScreen(std::move(window), std::move(renderer), scaling));
}

WindowScreen::WindowScreen(WindowHandle window, RendererHandle renderer, Scaling scaling)
    : window_(std::move(window)),
      renderer_(std::move(renderer)),
      scaling_(scaling),
      font_(fonts::Vga8x16()) {
    if (!renderer_) return;  // the first Show draws the whole window
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    SDL_RenderPresent(renderer_.get());
}

std::chrono::microseconds WindowScreen::RefreshInterval() const {
    SDL_DisplayMode mode;
    int hz = 60;
    if (SDL_GetWindowDisplayMode(window_.get(), &mode) == 0 && mode.refresh_rate > 0)
        hz = mode.refresh_rate;
    return std::chrono::microseconds(1'000'000 / hz);
}

void WindowScreen::TexturesLost() {
    texture_.reset();
    textureSize_ = {};
    sharp_.reset();
    sharpSize_ = {};
    reupload_ = true;
    redraw_ = true;
}

void WindowScreen::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(window_.get(), title.c_str());
}

bool WindowScreen::Fullscreen() const {
    return fullscreenByHand_ || (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowScreen::ToggleFullscreen() {
    SDL_Window* window = window_.get();
    const bool full = Fullscreen();
    if (fullscreenByHand_) {
        SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
        SDL_SetWindowSize(window, windowed_.w, windowed_.h);
        fullscreenByHand_ = false;
    } else if (full) {
        SDL_SetWindowFullscreen(window, 0);
    } else if (!HasWindowManager(window)) {
        SDL_Rect display;
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &display) != 0)
            return;
        SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
        SDL_SetWindowPosition(window, display.x, display.y);
        SDL_SetWindowSize(window, display.w, display.h);
        fullscreenByHand_ = true;
    } else {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    redraw_ = true;
}

void WindowScreen::ShowNotice(std::string text) {
    notice_ = std::move(text);
    reupload_ = true;
}

void WindowScreen::Upload() {
    if (picture_.width == 0 || picture_.height == 0) return;
    if (!texture_ || textureSize_ != picture_) {
        texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STREAMING, picture_.width,
                                         picture_.height));
        if (!texture_) return;
        SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
        textureSize_ = picture_;
    }
    SDL_UpdateTexture(texture_.get(), nullptr, pixels_.data(),
                      picture_.width * static_cast<int>(sizeof(uint32_t)));
    sharpStale_ = true;
}

void WindowScreen::UploadPart(const PixelRect& part) {
    if (part.width == 0 || part.height == 0) return;
    const SDL_Rect rect{part.x, part.y, part.width, part.height};
    SDL_UpdateTexture(texture_.get(), &rect,
                      &pixels_[static_cast<size_t>(part.y) * picture_.width + part.x],
                      picture_.width * static_cast<int>(sizeof(uint32_t)));
    // Two different parts before sharp_ is drawn again make it stale as a whole.
    if (sharpStalePart_.width != 0 && sharpStalePart_ != part) sharpStale_ = true;
    sharpStalePart_ = part;
}

bool WindowScreen::DrawSharp(int scaleX, int scaleY) {
    SDL_Renderer* renderer = renderer_.get();
    const PixelSize size{picture_.width * scaleX, picture_.height * scaleY};
    if (!sharp_ || sharpSize_ != size) {
        sharp_.reset();
        sharpSize_ = {};
        if (!SDL_RenderTargetSupported(renderer)) return false;
        sharp_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                       size.width, size.height));
        if (!sharp_) return false;
        SDL_SetTextureScaleMode(sharp_.get(), SDL_ScaleModeLinear);
        sharpSize_ = size;
        sharpStale_ = true;
    }
    if (sharpStale_ || sharpStalePart_.width != 0) {
        if (SDL_SetRenderTarget(renderer, sharp_.get()) != 0) return false;
        if (sharpStale_) {
            SDL_RenderCopy(renderer, texture_.get(), nullptr, nullptr);
        } else {
            // Each pixel repeated at whole factors: the part's pixels are those of the whole.
            const PixelRect& part = sharpStalePart_;
            const SDL_Rect from{part.x, part.y, part.width, part.height};
            const SDL_Rect to{part.x * scaleX, part.y * scaleY, part.width * scaleX,
                              part.height * scaleY};
            SDL_RenderCopy(renderer, texture_.get(), &from, &to);
        }
        SDL_SetRenderTarget(renderer, nullptr);
        sharpStale_ = false;
        sharpStalePart_ = {};
    }
    return true;
}

void WindowScreen::Copy(const PicturePlacement& place) {
    SDL_Renderer* renderer = renderer_.get();
    const SDL_Rect target{place.target.x, place.target.y, place.target.width, place.target.height};
    // Sharp: at whole factors of 1 the picture itself is filtered, with nothing to repeat first.
    // Without render targets it falls back to repeated pixels.
    const bool sharp = scaling_ == Scaling::Sharp;
    const bool filterPicture = sharp && place.scaleX == 1 && place.scaleY == 1;
    SDL_SetTextureScaleMode(texture_.get(),
                            filterPicture ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    const bool repeated = sharp && !filterPicture && DrawSharp(place.scaleX, place.scaleY);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, repeated ? sharp_.get() : texture_.get(), nullptr, &target);
}

void WindowScreen::FitWindowTo(PixelSize shown) {
    if (Fullscreen() || (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_MAXIMIZED) != 0) return;
    int width, height;
    SDL_GetWindowSize(window_.get(), &width, &height);
    if (width >= shown.width && height >= shown.height) return;
    const PixelSize size =
        WindowSizeFor(shown, DesktopSpace(SDL_GetWindowDisplayIndex(window_.get())), scaling_);
    SDL_SetWindowSize(window_.get(), size.width, size.height);
}

PresentCost& WindowScreen::CostOf(PixelSize picture) {
    for (PresentCost& cost : costs_)
        if (cost.picture == picture) return cost;
    costs_.push_back({picture});
    return costs_.back();
}

bool WindowScreen::Show(const Video& video, bool cursorLit) {
    const auto start = Clock::now();
    const bool fresh = copy_.Take(video, cursorLit);
    if (!fresh && !redraw_ && !reupload_) return false;
    if (fresh && !reupload_ && copy_.OnlyCursorBlinked() && (texture_ || !renderer_) &&
        notice_.empty()) {
        // The cursor's cell alone is drawn and uploaded again.
        const PixelRect cell = copy_.DrawCursorCell(font_, pixels_);
        if (renderer_) UploadPart(cell);
    } else if (fresh || reupload_) {
        picture_ = copy_.Draw(font_, pixels_);
        if (!notice_.empty()) DrawNotice(notice_, font_, picture_, pixels_);
        if (renderer_) Upload();
        reupload_ = false;
        const PixelSize shown = MonitorSize(picture_);
        if (shown != shownSize_) {
            shownSize_ = shown;
            FitWindowTo(shown);
        }
    }
    const bool whole = redraw_;
    redraw_ = false;
    return renderer_ ? Present(start) : PresentDrawn(start, whole);
}

bool WindowScreen::Present(Clock::time_point start) {
    SDL_Renderer* renderer = renderer_.get();
    // The picture goes where the output the renderer has now, not the size last asked for.
    int outputWidth, outputHeight;
    if (texture_ && SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight) == 0) {
        Copy(PlacePicture(picture_, {outputWidth, outputHeight}, scaling_));
    } else {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    const int64_t drawUs = MicrosecondsSince(start);
    const auto presentStart = Clock::now();
    SDL_RenderPresent(renderer);
    Count(drawUs, MicrosecondsSince(presentStart));
    return true;
}

bool WindowScreen::PresentDrawn(Clock::time_point start, bool whole) {
    SDL_Window* window = window_.get();
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return false;
    // A new surface (the window's size changed) holds nothing yet.
    const PixelSize size{surface->w, surface->h};
    if (surface != surface_ || size != surfaceSize_) whole = true;
    surface_ = surface;
    surfaceSize_ = size;
    const std::vector<PixelRect> parts =
        drawn_.Draw(pixels_, picture_, scaling_,
                    {static_cast<uint32_t*>(surface->pixels), surface->pitch / 4, size}, whole);
    if (parts.empty()) return false;
    const int64_t drawUs = MicrosecondsSince(start);
    const auto presentStart = Clock::now();
    rects_.clear();
    for (const PixelRect& part : parts) rects_.push_back({part.x, part.y, part.width, part.height});
    SDL_UpdateWindowSurfaceRects(window, rects_.data(), static_cast<int>(rects_.size()));
    Count(drawUs, MicrosecondsSince(presentStart));
    return true;
}

void WindowScreen::Count(int64_t drawUs, int64_t presentUs) {
    PresentCost& cost = CostOf(picture_);
    ++cost.frames;
    cost.drawUs += drawUs;
    cost.maxDrawUs = std::max(cost.maxDrawUs, drawUs);
    cost.presentUs += presentUs;
}

void PrintPresentCosts(std::ostream& out, const std::vector<PresentCost>& costs) {
    for (const PresentCost& cost : costs) {
        if (cost.frames == 0) continue;
        out << cost.picture.width << "x" << cost.picture.height << ": " << cost.frames
            << " frames, drawing " << cost.drawUs / cost.frames << " us (max " << cost.maxDrawUs
            << "), presenting " << cost.presentUs / cost.frames << " us\n";
    }
}
