/*
 * Works out where and how large a picture appears on a monitor or in a window, when the text
 * cursor is lit, and which colour each pixel gets. Placement first gives the picture its monitor
 * shape through MonitorSize, then fits that shape into the output, either freely or by whole row
 * factors. Drawing goes from screen to cell to glyph for text, and through the palette for a
 * framebuffer. All of it works on the arguments alone and keeps no state between calls.
 */
#include "pc/video/screen_picture.h"

#include <algorithm>

PixelSize MonitorSize(PixelSize picture) {
    if (picture.width <= 0 || picture.height <= 0) return picture;
    // A 4:3 monitor: the picture fills its width, and its lines are spread over 3/4 of that.
    if (picture.width * 3 == picture.height * 4) return picture;
    // 320x200 becomes 320x240, and 640x350 becomes 640x480.
    return {picture.width, picture.width * 3 / 4};
}

int WholeScale(PixelSize shown, PixelSize space) {
    if (shown.width <= 0 || shown.height <= 0) return 1;
    // The tighter direction decides: 320x240 in 1366x768 allows 4 across and 3 down, so 3. The
    // result is at least 1 even when the picture is larger than the space.
    return std::max(1, std::min(space.width / shown.width, space.height / shown.height));
}

PixelRect FitShape(PixelSize shape, PixelSize space) {
    if (shape.width <= 0 || shape.height <= 0 || space.width <= 0 || space.height <= 0) return {};
    int width = space.width, height = space.height;
    // Compares the two aspect ratios by cross-multiplying, in 64 bits so that the products cannot
    // overflow. 320x240 in 1920x1080 is limited by the height, so it becomes 1440x1080 with 240
    // pixels free on each side.
    if (static_cast<int64_t>(space.width) * shape.height <=
        static_cast<int64_t>(space.height) * shape.width)
        height = static_cast<int>(static_cast<int64_t>(shape.height) * space.width / shape.width);
    else
        width = static_cast<int>(static_cast<int64_t>(shape.width) * space.height / shape.height);
    return {(space.width - width) / 2, (space.height - height) / 2, width, height};
}

namespace {

// WholeFactor's placement: rows repeated by the largest whole factor at which the monitor's
// shape fits, the columns filling the shape's width for them, or each shown once where that
// width is narrower than the picture.
PicturePlacement PlaceRowsWhole(PixelSize picture, PixelSize output) {
    const PixelSize shown = MonitorSize(picture);
    // The rows' factor s fits if picture.height * s <= output.height and the shape's width
    // for those rows, shown.width * picture.height * s / shown.height, <= output.width.
    const int64_t shapeRows = static_cast<int64_t>(shown.width) * picture.height;
    // For 320x200 in 1920x1080 the height allows 5 and the shape's width 7, so each row is shown 5
    // times.
    const int scaleY = static_cast<int>(
        std::min<int64_t>(output.height / picture.height,
                          static_cast<int64_t>(output.width) * shown.height / shapeRows));
    const int height = picture.height * std::max(1, scaleY);
    // Adding half the divisor rounds to the nearest pixel: 1000 rows of a 320x240 shape give 1333
    // columns. For 640x200 at factor 1 the shape would be 267 wide, so the picture's own 640 is
    // used.
    const int width =
        std::max(picture.width,
                 static_cast<int>((2 * static_cast<int64_t>(shown.width) * height + shown.height) /
                                  (2 * shown.height)));
    // Not even one whole copy of the picture fits, so the shape is shrunk to the output and the
    // factors stay at 1.
    if (width > output.width || height > output.height) return {1, 1, FitShape(shown, output)};
    return {width / picture.width,
            scaleY,
            {(output.width - width) / 2, (output.height - height) / 2, width, height}};
}

}  // namespace

PicturePlacement PlacePicture(PixelSize picture, PixelSize output, Scaling scaling) {
    if (picture.width <= 0 || picture.height <= 0 || output.width <= 0 || output.height <= 0)
        return {1, 1, {}};
    if (scaling == Scaling::WholeFactor) return PlaceRowsWhole(picture, output);
    const PixelRect target = FitShape(MonitorSize(picture), output);
    // The factors are rounded down, while the target keeps its exact size: 320x200 in 1920x1080
    // gets 4 and 5 with a target of 1440x1080.
    return {std::max(1, target.width / picture.width), std::max(1, target.height / picture.height),
            target};
}

PixelSize WindowSizeFor(PixelSize shown, PixelSize desktop, Scaling scaling) {
    PixelSize size;
    if (scaling == Scaling::WholeFactor) {
        const int scale = WholeScale(shown, desktop);
        size = {shown.width * scale, shown.height * scale};
    } else {
        // The free scaling stops at nine tenths of the desktop: 640x480 on 1920x1080 opens as
        // 1296x972. The whole factor above is measured against the full desktop.
        const PixelRect fit = FitShape(shown, {desktop.width * 9 / 10, desktop.height * 9 / 10});
        size = {fit.width, fit.height};
    }
    // A small or empty desktop cannot push the window below half the shown size.
    return {std::max(size.width, shown.width / 2), std::max(size.height, shown.height / 2)};
}

namespace {

constexpr int64_t kFramesPerKilosecond = 70'086;  // the VGA's 70.086 Hz text mode
constexpr int64_t kFramesPerBlink = 8;            // lit for 8 frames, then dark for 8

// The text mode's frames shown by `elapsed`, counted in whole milliseconds.
int64_t TextFrames(std::chrono::milliseconds elapsed) {
    // Multiplied before dividing, to keep the fraction of a frame until the end: 1000 ms give 70
    // frames.
    return elapsed.count() * kFramesPerKilosecond / 1'000'000;
}

}  // namespace

bool CursorLit(std::chrono::steady_clock::duration elapsed) {
    const int64_t frames =
        TextFrames(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed));
    // Frames 0 to 7 are lit, 8 to 15 dark, and so on, so the cursor starts lit.
    return frames / kFramesPerBlink % 2 == 0;
}

std::chrono::milliseconds UntilCursorBlinks(std::chrono::steady_clock::duration elapsed) {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed);
    // The next multiple of 8 after the current frame; on a multiple it is the following one, so
    // the wait is not zero.
    const int64_t next = (TextFrames(now) / kFramesPerBlink + 1) * kFramesPerBlink;
    // The first whole millisecond whose frame count reaches the next blink.
    const int64_t at = (next * 1'000'000 + kFramesPerKilosecond - 1) / kFramesPerKilosecond;
    return std::chrono::milliseconds(at) - now;
}

void DrawGlyph(const TextFont& font, uint8_t ch, uint32_t fg, uint32_t bg, std::span<uint32_t> out,
               int stride) {
    // The font holds kGlyphHeight bytes for each character, one for each row, with the leftmost
    // pixel in the highest bit.
    const uint8_t* glyph = &font[ch * kGlyphHeight];
    for (int y = 0; y < kGlyphHeight; ++y) {
        const uint8_t bits = glyph[y];
        // out starts at the glyph's top left pixel, and stride is the width of the whole picture,
        // not of the glyph.
        uint32_t* line = &out[y * stride];
        for (int x = 0; x < kGlyphWidth; ++x) line[x] = (bits & (0x80 >> x)) ? fg : bg;
    }
}

PixelRect DrawTextCell(const TextScreen& text, int row, int column, bool cursorLit,
                       const TextFont& font, std::span<uint32_t> out) {
    // The cursor may stand off the screen; an empty rectangle then tells the caller that nothing
    // was drawn.
    if (row < 0 || row >= TextScreen::kRows || column < 0 || column >= TextScreen::kColumns)
        return {};
    const int stride = kTextPicture.width;
    const int x = column * kGlyphWidth, y = row * kGlyphHeight;
    const TextCell& cell = text.At(row, column);
    const uint32_t fg = kStandardColors[cell.attr & 0x0F];
    // The upper four bits all choose the background, so the top bit gives a bright colour and not
    // blinking. Attribute 0x1F is white on blue.
    const uint32_t bg = kStandardColors[cell.attr >> 4];
    DrawGlyph(font, cell.ch, fg, bg, out.subspan(y * stride + x), stride);
    // Drawn after the glyph, which would otherwise cover it. With the cursor dark, drawing the
    // cell again is enough to remove it.
    if (cursorLit && row == text.CursorRow() && column == text.CursorColumn())
        for (int line = kCursorTopRow; line <= kCursorBottomRow; ++line) {
            uint32_t* pixels = &out[(y + line) * stride + x];
            std::fill(pixels, pixels + kGlyphWidth, fg);
        }
    return {x, y, kGlyphWidth, kGlyphHeight};
}

void DrawTextScreen(const TextScreen& text, bool cursorLit, const TextFont& font,
                    std::span<uint32_t> out) {
    for (int row = 0; row < TextScreen::kRows; ++row)
        for (int column = 0; column < TextScreen::kColumns; ++column)
            DrawTextCell(text, row, column, cursorLit, font, out);
}

void DrawFramebuffer(const Framebuffer& graphics, std::span<uint32_t> out) {
    DrawFramebufferPart(graphics, {0, 0, graphics.width, graphics.height}, out);
}

void DrawFramebufferPart(const Framebuffer& graphics, const PixelRect& part,
                         std::span<uint32_t> out) {
    std::array<uint32_t, 256> colors;
    // Converted once for each call, with the top byte cleared to give 0x00RRGGBB.
    for (size_t i = 0; i < colors.size(); ++i) colors[i] = graphics.palette[i] & 0xFFFFFF;
    // Bounds both the reads and the writes, so a short buffer gets only the pixels it has room
    // for.
    const size_t count = std::min(out.size(), graphics.pixels.size());
    for (int y = part.y; y < part.y + part.height; ++y) {
        const size_t row = static_cast<size_t>(y) * graphics.width;
        // Only the end of the buffers is checked, not the row's: a part must lie within the
        // picture's width, or it would run on into the next row.
        const size_t end = std::min(count, row + part.x + part.width);
        for (size_t i = row + part.x; i < end; ++i) out[i] = colors[graphics.pixels[i]];
    }
}
