#pragma once
// What the PC shows: the text screen or, while a graphics mode is open, an indexed framebuffer.
// The program's thread writes it and the machine shows it, perhaps from another thread, so
// both go through Lock(). `changes` grows with every change (Changed) so a presenter can skip a
// frame that has not changed, and a presenter that draws only when there is something new is
// told of each change.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "pc/video/text_screen.h"

// The PC's 16 standard colours, 0xRRGGBB: those of the text attributes, and the default palette
// of the 16-colour graphics modes.
inline constexpr std::array<uint32_t, 16> kStandardColors = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// An 8-bit indexed picture: each pixel is a colour number, shown through the mode's palette.
struct Framebuffer {
    int width = 0;
    int height = 0;
    int maxColor = 0;                     // the mode's highest colour number
    std::array<uint32_t, 256> palette{};  // 0xRRGGBB for each colour number
    std::vector<uint8_t> pixels;          // width * height, row by row

    uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

class Video {
  public:
    std::unique_lock<std::mutex> Lock() const { return std::unique_lock(mutex_); }

    // Under Lock(), once the program has changed what follows: counts the change and tells
    // the watcher.
    void Changed() {
        ++changes;
        if (watcher_) watcher_();
    }
    // Set before the program runs: `watcher` is told of each change, on the program's thread
    // under the lock, so it only notes that there is something new to show.
    void Watch(std::function<void()> watcher) { watcher_ = std::move(watcher); }

    // Guarded by Lock().
    TextScreen text;
    Framebuffer graphics;
    bool graphicsShown = false;
    uint64_t changes = 0;

  private:
    mutable std::mutex mutex_;
    std::function<void()> watcher_;
};
