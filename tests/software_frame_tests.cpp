// The window's picture drawn by the processor: what a sequence of partial drawings leaves on
// the display equals a whole drawing of the same picture, and a whole drawing equals what
// SDL's software renderer drew.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "machines/window/software_frame.h"
#include "pc/fonts/fonts.h"
#include "pc/video/screen_picture.h"
#include "pc/video/text_screen.h"

namespace {

struct Picture {
    PixelSize size;
    std::vector<uint32_t> pixels;
};

Picture Graphics(PixelSize size, uint32_t seed) {
    Picture picture{size, std::vector<uint32_t>(static_cast<size_t>(size.width) * size.height)};
    std::mt19937 random(seed);
    for (uint32_t& pixel : picture.pixels) pixel = kStandardColors[random() % 16];
    return picture;
}

Picture Text(const TextScreen& text, bool cursorLit) {
    Picture picture{kTextPicture, std::vector<uint32_t>(static_cast<size_t>(kTextPicture.width) *
                                                        kTextPicture.height)};
    DrawTextScreen(text, cursorLit, fonts::Vga8x16(), picture.pixels);
    return picture;
}

std::vector<uint32_t> WholeDrawing(const Picture& picture, Scaling scaling, PixelSize output) {
    std::vector<uint32_t> frame(static_cast<size_t>(output.width) * output.height, 0xDEADBEEF);
    SoftwareFrame software;
    software.Draw(picture.pixels, picture.size, scaling, {frame.data(), output.width, output},
                  true);
    return frame;
}

// A window's display: the frame drawn into, and what is shown, which takes only the parts the
// frame says it drew (as SDL_UpdateWindowSurfaceRects puts them on the screen).
class Display {
  public:
    explicit Display(Scaling scaling) : scaling_(scaling) {}

    // Shows `picture` in an output of `output`; a new size is a new window surface, whose
    // pixels are garbage until drawn whole.
    void Show(const Picture& picture, PixelSize output, const std::string& step) {
        bool whole = false;
        if (output != size_) {
            size_ = output;
            const size_t count = static_cast<size_t>(output.width) * output.height;
            frame_.assign(count, 0xDEADBEEF);
            shown_.assign(count, 0xFEEDF00D);
            whole = true;
        }
        const std::vector<PixelRect> parts = software_.Draw(
            picture.pixels, picture.size, scaling_, {frame_.data(), output.width, output}, whole);
        for (const PixelRect& part : parts) {
            ASSERT_GE(part.x, 0) << step;
            ASSERT_GE(part.y, 0) << step;
            ASSERT_LE(part.x + part.width, output.width) << step;
            ASSERT_LE(part.y + part.height, output.height) << step;
            for (int y = part.y; y < part.y + part.height; ++y) {
                const size_t at = static_cast<size_t>(y) * output.width + part.x;
                std::copy(&frame_[at], &frame_[at] + part.width, &shown_[at]);
            }
        }
        const std::vector<uint32_t> expected = WholeDrawing(picture, scaling_, output);
        // Pixel by pixel would flood the log: the first that differs, and how many do.
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            if (shown_[i] != expected[i] && differing++ == 0) first = i;
        EXPECT_EQ(differing, 0u) << step << ": first at (" << first % output.width << ", "
                                 << first / output.width << ") in " << output.width << "x"
                                 << output.height;
    }

  private:
    Scaling scaling_;
    SoftwareFrame software_;
    PixelSize size_;
    std::vector<uint32_t> frame_;
    std::vector<uint32_t> shown_;
};

// A round's picture changed here and there: single pixels at the edges, at the corners and on
// both sides of the squares the changes are found in, a block, and everything at once.
void ChangeHereAndThere(Picture& picture, int step) {
    const int w = picture.size.width, h = picture.size.height;
    auto set = [&](int x, int y) {
        uint32_t& pixel = picture.pixels[static_cast<size_t>(y) * w + x];
        pixel = pixel == kStandardColors[15] ? kStandardColors[4] : kStandardColors[15];
    };
    switch (step % 5) {
        case 0:
            set(0, 0), set(w - 1, h - 1), set(w - 1, 0), set(0, h - 1);
            break;
        case 1:
            set(15, 15), set(16, 16), set(w / 2, h / 2), set(w - 17, 31), set(w - 16, 32);
            break;
        case 2:
            for (int y = h / 3; y < h / 3 + 37; ++y)
                for (int x = w / 5; x < w / 5 + 41; ++x) set(x, y);
            break;
        case 3:
            for (int i = 0; i < 4; ++i) set(3 + 157 * i % w, 7 + 113 * i % h);
            break;
        default:
            for (int x = 0; x < w; ++x) set(x, h / 2);
    }
}

TEST(WindowSoftwareFrame, PartsDrawnAgainShowWhatAWholeDrawingShows) {
    struct Case {
        Scaling scaling;
        PixelSize output;
    };
    const Case cases[] = {
        {Scaling::Sharp, {1440, 1080}},  // twice each way, then filtered
        {Scaling::Sharp, {1000, 750}},   // the picture itself filtered
        {Scaling::Sharp, {1920, 1080}},  // full screen: bars at the sides
        {Scaling::Sharp, {500, 380}},    // smaller than the picture
        {Scaling::WholeFactor, {1600, 1200}},
        {Scaling::WholeFactor, {700, 500}},  // once; the text's columns the nearest to 533
        {Scaling::WholeFactor, {600, 450}},  // 640x480 shrunk to fit, nearest pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.output.width) + "x" + std::to_string(c.output.height) +
                     (c.scaling == Scaling::Sharp ? " sharp" : " whole factor"));
        Display display(c.scaling);
        TextScreen text;
        text.Clear(0x17);
        for (const char ch : std::string("Quantos jogadores (2-4)? ")) text.Write(ch, 0x1E);
        display.Show(Text(text, true), c.output, "the text screen");
        display.Show(Text(text, false), c.output, "the cursor's blink");
        text.Write('4', 0x1E);
        display.Show(Text(text, true), c.output, "a key typed, the cursor lit again");

        Picture round = Graphics({640, 480}, 1);
        display.Show(round, c.output, "a mode change to 640x480");
        for (int step = 0; step < 10; ++step) {
            ChangeHereAndThere(round, step);
            display.Show(round, c.output, "a round's frame " + std::to_string(step));
        }
        display.Show(round, c.output, "nothing changed");
        display.Show(round, {c.output.width - 90, c.output.height - 40}, "the window resized");
        ChangeHereAndThere(round, 1);
        display.Show(round, {c.output.width - 90, c.output.height - 40}, "a frame after it");
        display.Show(round, {1920, 1080}, "full screen");
        ChangeHereAndThere(round, 2);
        display.Show(round, {1920, 1080}, "a frame in full screen");
        display.Show(round, c.output, "back from full screen");
        for (const PixelSize mode : {PixelSize{640, 350}, PixelSize{800, 600}}) {
            Picture other = Graphics(mode, 7);
            display.Show(other, c.output, "a mode change");
            ChangeHereAndThere(other, 3);
            display.Show(other, c.output, "a frame of the new mode");
        }
        display.Show(Text(text, false), c.output, "back to the text screen");
    }
}

// What the window showed through SDL's software renderer, as it drew before: the picture as a
// texture; sharp, its pixels repeated into a texture of whole factors, then that filtered
// linearly to the picture's place (or the picture itself filtered at factors of 1); whole
// factors, the picture's nearest pixels.
std::vector<uint32_t> SdlRendererDrawing(const Picture& picture, Scaling scaling,
                                         PixelSize output) {
    std::vector<uint32_t> frame(static_cast<size_t>(output.width) * output.height);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        frame.data(), output.width, output.height, 32, output.width * 4, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                          picture.size.width, picture.size.height);
    SDL_UpdateTexture(texture, nullptr, picture.pixels.data(), picture.size.width * 4);
    const PicturePlacement place = PlacePicture(picture.size, output, scaling);
    const SDL_Rect target{place.target.x, place.target.y, place.target.width, place.target.height};
    SDL_Texture* shown = texture;
    SDL_Texture* sharp = nullptr;
    if (scaling == Scaling::Sharp && place.scaleX == 1 && place.scaleY == 1) {
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    } else {
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        if (scaling == Scaling::Sharp) {
            sharp = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                      picture.size.width * place.scaleX,
                                      picture.size.height * place.scaleY);
            SDL_SetTextureScaleMode(sharp, SDL_ScaleModeLinear);
            SDL_SetRenderTarget(renderer, sharp);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_SetRenderTarget(renderer, nullptr);
            shown = sharp;
        }
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, shown, nullptr, &target);
    SDL_RenderPresent(renderer);
    if (sharp) SDL_DestroyTexture(sharp);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    for (uint32_t& pixel : frame) pixel &= 0xFFFFFF;
    return frame;
}

TEST(WindowSoftwareFrame, DrawsWhatSdlsSoftwareRendererDrew) {
    const PixelSize pictures[] = {{640, 480}, {640, 400}, {640, 350}, {800, 600}};
    const PixelSize outputs[] = {{1440, 1080}, {1000, 750}, {1920, 1080}, {500, 380}, {1280, 960}};
    for (const Scaling scaling : {Scaling::Sharp, Scaling::WholeFactor})
        for (const PixelSize picture : pictures)
            for (const PixelSize output : outputs) {
                const Picture drawn = Graphics(picture, 3);
                const std::vector<uint32_t> expected = SdlRendererDrawing(drawn, scaling, output);
                const std::vector<uint32_t> frame = WholeDrawing(drawn, scaling, output);
                size_t differing = 0;
                for (size_t i = 0; i < frame.size(); ++i) differing += frame[i] != expected[i];
                EXPECT_EQ(differing, 0u)
                    << picture.width << "x" << picture.height << " in " << output.width << "x"
                    << output.height << (scaling == Scaling::Sharp ? " sharp" : " whole factor");
            }
}

// Whole factors draw each picture row the same whole number of times, in order, in every mode,
// and each column scaleX or scaleX + 1 times: as often as each row in 640x480 and 800x600.
TEST(WindowSoftwareFrame, WholeFactorsDrawEveryRowAWholeNumberOfTimes) {
    const PixelSize pictures[] = {{640, 400}, {640, 350}, {640, 480}, {800, 600}};
    const PixelSize outputs[] = {{1440, 1080}, {1920, 1080}, {2560, 1440}};
    for (const PixelSize picture : pictures)
        for (const PixelSize output : outputs) {
            SCOPED_TRACE(std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                         " in " + std::to_string(output.width) + "x" +
                         std::to_string(output.height));
            const PicturePlacement place = PlacePicture(picture, output, Scaling::WholeFactor);
            // How many output pixels each picture pixel takes, each a pixel of its own.
            const auto shown = [](int pixels, int outputPixels) {
                std::vector<int> times(pixels);
                int last = -1;
                for (const PixelTap& tap : AxisTaps(pixels, 1, outputPixels, false)) {
                    EXPECT_EQ(tap.weight, 0);
                    EXPECT_GE(tap.first, last) << "in order";
                    last = tap.first;
                    ++times[tap.first];
                }
                return times;
            };
            for (const int times : shown(picture.height, place.target.height))
                ASSERT_EQ(times, place.scaleY);
            for (const int times : shown(picture.width, place.target.width)) {
                ASSERT_GE(times, place.scaleX);
                ASSERT_LE(times, place.scaleX + 1);
                if (picture.width * 3 == picture.height * 4) {
                    ASSERT_EQ(times, place.scaleY);
                }
            }
        }
}

}  // namespace
