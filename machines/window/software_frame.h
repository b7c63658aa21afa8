#pragma once
// The window's pixels drawn by the processor, for a display whose OpenGL is drawn by the
// processor too: the picture placed and scaled as PlacePicture says, black around it, drawn
// again only where the picture changed. Each output pixel is a function of its place and of
// the picture alone, so a part drawn again equals the same part of a whole drawing. The scaling
// is that of SDL's software renderer (nearest pixel, and its 7-bit linear filter), so the
// window shows what that renderer showed.

#include <cstdint>
#include <span>
#include <vector>

#include "pc/video/screen_picture.h"

// Which picture pixels one output pixel along an axis mixes: `first` with weight
// kFullWeight - weight, `second` with `weight` (second == first when weight is 0).
struct PixelTap {
    int first = 0;
    int second = 0;
    int weight = 0;
    friend bool operator==(PixelTap, PixelTap) = default;
};
inline constexpr int kFullWeight = 128;

// For each of the `output` pixels along an axis, the picture's pixels it mixes when `picture`
// pixels are repeated `repeat` times (nearest pixel) and that filtered linearly to `output`
// pixels; with `filtered` false, the picture's nearest pixel alone, `repeat` unused.
std::vector<PixelTap> AxisTaps(int picture, int repeat, int output, bool filtered);

// Pixels the display shows: `size` of them, rows `stride` pixels apart, 0x00RRGGBB.
struct FramePixels {
    uint32_t* pixels = nullptr;
    int stride = 0;
    PixelSize size;
};

class SoftwareFrame {
  public:
    // Brings `frame`, which holds what the last call drew unless `whole`, to `picture` (of
    // `pictureSize`, 0x00RRGGBB) placed for `scaling`, and gives the parts of `frame` it drew,
    // which are all that changed: the whole frame when `whole`, when the sizes or the scaling
    // are new, nothing when the picture is as it was.
    std::vector<PixelRect> Draw(std::span<const uint32_t> picture, PixelSize pictureSize,
                                Scaling scaling, FramePixels frame, bool whole);

  private:
    void Place(PixelSize picture, PixelSize output, Scaling scaling);
    // The output pixels that mix any pixel of `part` of the picture: its place grown by the
    // filter's reach, clipped to the picture's place.
    PixelRect OutputOf(const PixelRect& part) const;
    // Draws `part` (inside the picture's place) of the output from the picture.
    void DrawPart(std::span<const uint32_t> picture, const PixelRect& part, FramePixels frame);

    bool placed_ = false;
    PixelSize picture_;
    PixelSize output_;
    Scaling scaling_ = Scaling::Sharp;
    PixelRect place_;  // where the picture goes in the output
    std::vector<PixelTap> columns_;
    std::vector<PixelTap> rows_;
    std::vector<uint32_t> shown_;  // the picture the frame holds
    // A row of the picture mixed down (DrawPart), blue and red side by side, and green.
    std::vector<uint64_t> downBlueRed_;
    std::vector<uint32_t> downGreen_;
};
