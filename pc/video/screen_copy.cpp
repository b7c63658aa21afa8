/*
 * Keeps a private copy of the video memory, so that drawing needs no video lock. Take compares the
 * change count and the mode with those of the last copy, and copies only when something is new.
 * Its result guides the caller: Draw for a whole picture, DrawChanges or DrawCursorCell to patch
 * the pixels an earlier Draw left.
 */
#include "pc/video/screen_copy.h"

#include "pc/video/changed_parts.h"

bool ScreenCopy::Take(const Video& video, bool cursorLit) {
    // Held until Take returns, so the flags, the change count and the pixels belong to one moment.
    auto lock = video.Lock();
    const bool graphics = video.graphicsShown;
    const bool changed = !haveCopy_ || video.changes != changes_ || graphics != graphics_;
    const bool blinked = !graphics && cursorLit != cursorLit_;
    // Set before the early return, so it also becomes false when a Take finds nothing new.
    onlyBlinked_ = !changed && blinked;
    if (!changed && !blinked) return false;
    cursorLit_ = cursorLit;
    // After a blink alone the copied text is still current; only cursorLit_ had to change.
    if (!changed) return true;
    // Worked out before graphics_ is overwritten below. A new palette rules out a partial update,
    // because it can recolour pixels whose numbers did not change.
    const bool sameFramebuffer = haveCopy_ && graphics_ && graphics &&
                                 framebuffer_.width == video.graphics.width &&
                                 framebuffer_.height == video.graphics.height &&
                                 framebuffer_.palette == video.graphics.palette &&
                                 framebuffer_.pixels.size() == video.graphics.pixels.size();
    haveCopy_ = true;
    graphics_ = graphics;
    changes_ = video.changes;
    // Stays empty for the text screen and for a full copy, which tells the caller that DrawChanges
    // has nothing to go by.
    framebufferChanges_.reset();
    if (sameFramebuffer) {
        // Only the rows that differ are copied, and where they differ is kept.
        framebufferChanges_ = TakeChangedParts(framebuffer_.pixels, video.graphics.pixels,
                                               {framebuffer_.width, framebuffer_.height});
    } else if (graphics) {
        framebuffer_.width = video.graphics.width;
        framebuffer_.height = video.graphics.height;
        framebuffer_.palette = video.graphics.palette;
        framebuffer_.pixels = video.graphics.pixels;  // keeps its storage from frame to frame
    } else {
        text_ = video.text;
    }
    return true;
}

void ScreenCopy::DrawChanges(std::vector<uint32_t>& pixels) const {
    if (!framebufferChanges_ ||
        pixels.size() < static_cast<size_t>(framebuffer_.width) * framebuffer_.height)
        return;
    for (const PixelRect& part : *framebufferChanges_)
        DrawFramebufferPart(framebuffer_, part, pixels);
}

PixelSize ScreenCopy::Draw(const TextFont& font, std::vector<uint32_t>& pixels) const {
    if (!graphics_) {
        pixels.resize(static_cast<size_t>(kTextPicture.width) * kTextPicture.height);
        DrawTextScreen(text_, cursorLit_, font, pixels);
        return kTextPicture;
    }
    PixelSize picture{framebuffer_.width, framebuffer_.height};
    // With an empty size, pixels is resized to nothing and DrawFramebuffer draws nothing.
    if (framebuffer_.pixels.size() < static_cast<size_t>(picture.width) * picture.height)
        picture = {};
    pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    DrawFramebuffer(framebuffer_, pixels);
    return picture;
}

PixelRect ScreenCopy::DrawCursorCell(const TextFont& font, std::vector<uint32_t>& pixels) const {
    // A buffer too small for the text picture cannot hold an earlier Draw of it, so there is no
    // cell to patch.
    if (graphics_ || pixels.size() < static_cast<size_t>(kTextPicture.width) * kTextPicture.height)
        return {};
    return DrawTextCell(text_, text_.CursorRow(), text_.CursorColumn(), cursorLit_, font, pixels);
}
