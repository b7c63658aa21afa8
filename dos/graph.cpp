/*
 * Draws lines and text as palette indexes into the framebuffer that the machine shares with other
 * threads. InitGraph sizes and blanks the picture and resets colour, font and text size; without
 * an open picture, Line, GetPixel, SetColor, SetTextStyle and OutTextXY end the program through
 * RequireGraphics. Line and OutTextXY hold the video lock for a whole figure and then report the
 * change. PutPixel, DrawLine and DrawBitmapText take no lock themselves and rely on their caller
 * for it.
 */
#include "dos/graph.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>

#include "dos/dos.h"
#include "pc/fonts/fonts.h"

namespace {

struct ModeShape {
    int width;
    int height;
    int colors;
};

// The 256-colour palette: the standard 16, a 6x6x6 colour cube, a grey ramp, and white at 255.
std::array<uint32_t, 256> Palette256() {
    std::array<uint32_t, 256> palette{};
    std::copy(kStandardColors.begin(), kStandardColors.end(), palette.begin());
    int i = 16;
    // Red r, green g and blue b land at 16 + 36r + 6g + b, so (1, 2, 3) is entry 67, colour
    // 0x336699. The cube ends at 231.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette[i++] = static_cast<uint32_t>(r * 51 << 16 | g * 51 << 8 | b * 51);
    // Fills entries 232 to 254 with 23 greys, from level 8 to level 228.
    for (int level = 0; i < 255; ++i, ++level) {
        uint32_t grey = static_cast<uint32_t>(8 + level * 10);
        palette[i] = grey << 16 | grey << 8 | grey;
    }
    palette[255] = 0xFFFFFF;
    return palette;
}

std::string UpperCase(std::string_view name) {
    std::string upper(name);
    // The cast to unsigned char matters: toupper is undefined for negative values other than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

}  // namespace

Graph::Graph(Dos& dos) : dos_(dos) {}

int16_t Graph::InstallUserDriver(std::string_view name) {
    std::string upper = UpperCase(name);
    // Slots fill from the front, so the first empty one proves the name is new. A name registered
    // before gets its old number again, whatever its letter case.
    for (size_t i = 0; i < userDrivers_.size(); ++i) {
        if (userDrivers_[i] == upper) return static_cast<int16_t>(kFirstUserDriver + i);
        if (userDrivers_[i].empty()) {
            userDrivers_[i] = upper;
            return static_cast<int16_t>(kFirstUserDriver + i);
        }
    }
    return -11;  // too many drivers registered
}

void Graph::InitGraph(int16_t& driver, int16_t& mode, std::string_view /*path*/) {
    // The choice is written back to the caller's variables, even if the machine then turns out not
    // to show graphics.
    if (driver == kDetect) {
        driver = kVga;
        mode = kVgaHi;
    }
    ModeShape shape{};
    if (driver == kEga && mode == kEgaHi) {
        shape = {640, 350, 16};
    } else if (driver == kVga && mode == kVgaHi) {
        shape = {640, 480, 16};
    } else if (driver >= kFirstUserDriver && driver < kFirstUserDriver + 10 &&
               userDrivers_[driver - kFirstUserDriver] == "BGI256" && mode == kSvga800) {
        shape = {800, 600, 256};
    } else {
        // Reports nothing and leaves the state as it was; if no picture is open, the next call
        // that needs one ends the program.
        return;
    }
    if (!dos_.GetMachine().CanShowGraphics()) return;

    Machine& machine = dos_.GetMachine();
    {
        // Size, palette and pixels change under one lock, so a reader holding it never meets the
        // new size with the old pixels.
        auto lock = machine.video.Lock();
        Framebuffer& picture = machine.video.graphics;
        picture.width = shape.width;
        picture.height = shape.height;
        picture.maxColor = shape.colors - 1;
        if (shape.colors == 16) {
            // Clears the entries above 15, which a 256-colour mode may have filled.
            picture.palette = {};
            std::copy(kStandardColors.begin(), kStandardColors.end(), picture.palette.begin());
        } else {
            picture.palette = Palette256();
        }
        picture.pixels.assign(static_cast<size_t>(shape.width) * shape.height, 0);
        machine.video.graphicsShown = true;
        machine.video.Changed();
    }
    open_ = true;
    color_ = shape.colors - 1;
    font_ = kDefaultFont;
    textSize_ = 1;
}

void Graph::CloseGraph() {
    // Makes a second close, or one without an open picture, do nothing.
    if (!open_) return;
    Machine& machine = dos_.GetMachine();
    machine.GraphicsClosing();
    open_ = false;
    auto lock = machine.video.Lock();
    machine.video.graphicsShown = false;
    // Setting the text mode again blanks the text screen, as the BIOS does.
    machine.video.text.Clear(TextScreen::kDefaultAttr);
    machine.video.Changed();
}

void Graph::RequireGraphics() {
    if (open_) return;
    constexpr const char* kMessage = "BGI Error: Graphics not initialized (use InitGraph)";
    // Also on standard error: a window vanishes when the program ends.
    std::cerr << kMessage << std::endl;
    // WriteLn looks for the break key first, so a break noted by now ends the program with 255
    // instead of 1.
    dos_.WriteLn(kMessage);
    dos_.Exit(1);
}

void Graph::PutPixel(int x, int y) {
    Framebuffer& picture = dos_.GetMachine().video.graphics;
    // Points outside the picture are dropped here, which is the only clipping that lines and text
    // get. The cast loses nothing, as color_ stays within 0 to maxColor, at most 255.
    if (picture.Contains(x, y)) picture.At(x, y) = static_cast<uint8_t>(color_);
}

void Graph::DrawLine(int x1, int y1, int x2, int y2) {
    // Bresenham, both end points included; what falls off the screen is not drawn.
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    // dy is kept negative, so one error term serves every slope. From (0, 0) to (3, 1) it starts
    // at 2 and the points are (0, 0), (1, 0), (2, 1), (3, 1).
    int error = dx + dy;
    for (;;) {
        PutPixel(x1, y1);
        if (x1 == x2 && y1 == y2) return;
        // Taken once, before either step, so that both tests judge the same error and a diagonal
        // move can change x and y together.
        int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x1 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y1 += sy;
        }
    }
}

void Graph::Line(int x1, int y1, int x2, int y2) {
    RequireGraphics();
    auto lock = dos_.GetMachine().video.Lock();
    DrawLine(x1, y1, x2, y2);
    dos_.GetMachine().video.Changed();
}

int Graph::GetPixel(int x, int y) {
    RequireGraphics();
    auto lock = dos_.GetMachine().video.Lock();
    const Framebuffer& picture = dos_.GetMachine().video.graphics;
    // Outside the picture the answer is the highest colour, 15 or 255, so the area beyond the edge
    // does not read as blank.
    return picture.Contains(x, y) ? picture.At(x, y) : picture.maxColor;
}

void Graph::SetColor(int color) {
    RequireGraphics();
    // In a 16-colour mode, 20 becomes 15 and -1 becomes 0.
    color_ = std::clamp(color, 0, dos_.GetMachine().video.graphics.maxColor);
}

void Graph::SetTextStyle(int font, int /*direction*/, int size) {
    RequireGraphics();
    if (font == kDefaultFont || font == kSmallFont) {
        font_ = font;
        textSize_ = std::max(size, 1);
    } else {
        // A font that is not built in: keep the 8x8 font at size 1.
        font_ = kDefaultFont;
        textSize_ = 1;
    }
}

void Graph::DrawBitmapText(int x, int y, std::string_view text, int size) {
    const auto& glyphs = fonts::Bios8x8();
    // Read as unsigned so that bytes above 127 index the upper glyphs instead of going negative.
    for (unsigned char c : text) {
        for (int row = 0; row < 8; ++row) {
            // Eight bytes make a glyph, top row first, with the leftmost pixel in the high bit;
            // 'A' (65) starts at byte 520.
            uint8_t bits = glyphs[c * 8 + row];
            for (int column = 0; column < 8; ++column) {
                // Clear bits are skipped, so the picture behind the text shows through.
                if (!(bits & (0x80 >> column))) continue;
                for (int sy = 0; sy < size; ++sy)
                    for (int sx = 0; sx < size; ++sx)
                        PutPixel(x + column * size + sx, y + row * size + sy);
            }
        }
        x += 8 * size;
    }
}

void Graph::OutTextXY(int x, int y, std::string_view text) {
    RequireGraphics();
    auto lock = dos_.GetMachine().video.Lock();
    if (font_ == kSmallFont) {
        fonts::ForEachStroke(text, textSize_, [&](int x1, int y1, int x2, int y2) {
            // Strokes are offsets from the text's origin. DrawLine is used rather than Line
            // because the lock is already held here.
            DrawLine(x + x1, y + y1, x + x2, y + y2);
        });
    } else {
        DrawBitmapText(x, y, text, textSize_);
    }
    dos_.GetMachine().video.Changed();
}
