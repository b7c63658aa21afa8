#pragma once
// What a display shows of the video memory: a copy, taken under the video lock only when the
// memory changed (or the text cursor blinked), and drawn as the monitor's picture, whole or
// only where the framebuffer changed. The window and the web page each keep one on their
// display thread.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pc/video/screen_picture.h"
#include "pc/video/text_screen.h"
#include "pc/video/video.h"

class ScreenCopy {
  public:
    // Copies the video memory if it changed since the last copy, or if the cursor's blink is
    // new on the text screen; false when there is nothing new to draw.
    bool Take(const Video& video, bool cursorLit);
    // Draws the copy into `pixels` (0x00RRGGBB, resized to fit) and gives its size: the
    // framebuffer's, or the text screen's picture; an empty size for a framebuffer whose
    // pixels do not fill it.
    PixelSize Draw(const TextFont& font, std::vector<uint32_t>& pixels) const;
    // Whether the last Take saw the cursor's blink alone, the video memory as it was.
    bool OnlyCursorBlinked() const { return onlyBlinked_; }
    // Whether the copy is of the text screen, whose cursor blinks.
    bool ShowsText() const { return haveCopy_ && !graphics_; }
    // Draws the cursor's cell again into `pixels`, which hold Draw's picture of this copy,
    // and gives where it drew (empty for a cursor off the screen).
    PixelRect DrawCursorCell(const TextFont& font, std::vector<uint32_t>& pixels) const;
    // Where the last Take found the framebuffer changed since the copy before, which it was
    // too (its size and palette the same): what DrawChanges draws. None for the text screen.
    const std::optional<std::vector<PixelRect>>& FramebufferChanges() const {
        return framebufferChanges_;
    }
    // Draws the FramebufferChanges into `pixels`, which hold Draw's picture of the copy
    // before, so that they hold this copy's.
    void DrawChanges(std::vector<uint32_t>& pixels) const;

  private:
    bool haveCopy_ = false;
    bool graphics_ = false;
    uint64_t changes_ = 0;
    bool cursorLit_ = false;
    bool onlyBlinked_ = false;
    TextScreen text_;
    Framebuffer framebuffer_;
    std::optional<std::vector<PixelRect>> framebufferChanges_;
};
