#pragma once
// The picture a PC monitor showed: the text screen drawn with the VGA's font and colours, the
// graphics screen through its palette, and where either lands in a window, at the 4:3 shape of
// a monitor of the time. Pure functions over plain pixels (0x00RRGGBB, row by row).

#include <array>
#include <chrono>
#include <cstdint>
#include <span>

#include "pc/video/text_screen.h"
#include "pc/video/video.h"

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(PixelSize, PixelSize) = default;
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(PixelRect, PixelRect) = default;
};

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;
// The text screen's picture: 80x25 cells of 8x16 pixels.
inline constexpr PixelSize kTextPicture{TextScreen::kColumns * kGlyphWidth,
                                        TextScreen::kRows* kGlyphHeight};
// The VGA's cursor in a 16-row cell: rows 13 and 14.
inline constexpr int kCursorTopRow = 13;
inline constexpr int kCursorBottomRow = 14;

using TextFont = std::array<uint8_t, 256 * kGlyphHeight>;

// The size a monitor of the time showed a picture of `picture` pixels at: a 4:3 screen, so
// 640x350 and 640x400 stretch to 640x480; 640x480 and 800x600 stay as they are.
PixelSize MonitorSize(PixelSize picture);

// The largest whole factor, at least 1, by which `shown` fits into `space`.
int WholeScale(PixelSize shown, PixelSize space);

// The largest rectangle of the shape of `shape` that fits `space`, centred in it.
PixelRect FitShape(PixelSize shape, PixelSize space);

enum class Scaling {
    Sharp,        // fills the output at the monitor's shape: whole factors, then a linear filter
    WholeFactor,  // each picture row a whole number of times, at the monitor's shape, unfiltered
};

// How the picture of `picture` pixels goes onto an output of `output` pixels, black around it.
// Sharp: into the largest rectangle of the monitor's shape (MonitorSize) that fits, by
// repeating each pixel scaleX times across and scaleY times down (the largest whole factors
// that do not exceed the rectangle, at least 1), then filtering that linearly to the
// rectangle; so pixels stay crisp and rows even at any size. WholeFactor: each row repeated
// scaleY times, the largest whole factor at which the monitor's shape still fits, and the
// width the monitor's shape gives those rows, centred; each output pixel the picture's pixel
// under its centre, nothing filtered. In 640x480 and 800x600 that is scaleX = scaleY times
// each column; the text mode's and 640x350's pixels a 4:3 monitor showed taller than wide, so
// there each column takes scaleX or scaleX + 1 of the width's pixels (640x400 twice down is
// 800 rows, 1067 columns: 1 or 2 each), or one pixel where the shape's width for rows shown
// once is narrower than the picture (640x400 as it is, 16:10). A picture that does not fit
// once is shrunk to fit at the monitor's shape.
struct PicturePlacement {
    int scaleX = 1;
    int scaleY = 1;
    PixelRect target;
    friend bool operator==(const PicturePlacement&, const PicturePlacement&) = default;
};
PicturePlacement PlacePicture(PixelSize picture, PixelSize output, Scaling scaling);

// The size a window opens at to show `shown` on a desktop of `desktop` usable pixels. Sharp:
// the largest of that shape within nine tenths of the desktop each way, room for a title bar
// and a margin. WholeFactor: the largest whole multiple of `shown` that fits. Never smaller
// than half of `shown`.
PixelSize WindowSizeFor(PixelSize shown, PixelSize desktop, Scaling scaling);

// Whether the text cursor is lit `elapsed` after the screen started: the VGA shows it for 8
// frames and hides it for 8, at 70 frames a second.
bool CursorLit(std::chrono::steady_clock::duration elapsed);
// How long after `elapsed` CursorLit next gives the other answer: the time to the blink.
std::chrono::milliseconds UntilCursorBlinks(std::chrono::steady_clock::duration elapsed);

// Draws character `ch` of `font` in `fg` on `bg` into the 8x16 pixels at the start of `out`,
// whose rows are `stride` pixels apart.
void DrawGlyph(const TextFont& font, uint8_t ch, uint32_t fg, uint32_t bg, std::span<uint32_t> out,
               int stride);

// Draws the cell at (`row`, `column`) of the text screen into its 8x16 place in kTextPicture
// pixels, as DrawTextScreen does; the cursor's rows too when it is on that cell and lit. Gives
// the place it drew, empty for a cell off the screen.
PixelRect DrawTextCell(const TextScreen& text, int row, int column, bool cursorLit,
                       const TextFont& font, std::span<uint32_t> out);

// Draws the text screen into kTextPicture pixels; the cursor, when lit, in the foreground
// colour of the cell it is on. An attribute's low nibble is the foreground, its high nibble
// the background.
void DrawTextScreen(const TextScreen& text, bool cursorLit, const TextFont& font,
                    std::span<uint32_t> out);

// Draws the indexed framebuffer through its palette into width x height pixels.
void DrawFramebuffer(const Framebuffer& graphics, std::span<uint32_t> out);
// Draws only `part` (inside the framebuffer) of it so into width x height pixels.
void DrawFramebufferPart(const Framebuffer& graphics, const PixelRect& part,
                         std::span<uint32_t> out);
