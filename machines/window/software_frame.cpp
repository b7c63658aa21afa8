#include "machines/window/software_frame.h"

#include <algorithm>

#include "pc/video/changed_parts.h"

namespace {

// 16.16 fixed point, as SDL's software scaling counts.
constexpr int kFractionBits = 16;
constexpr int64_t kOne = int64_t{1} << kFractionBits;
// The linear filter's weights have 7 bits (kFullWeight), taken from the top of the fraction.
constexpr int kWeightShift = kFractionBits - 7;
constexpr int kMixShift = 14;  // two weights of kFullWeight multiplied

// The source pixel that output pixel `i` of `output` takes when `source` pixels are scaled to
// `output` by the nearest pixel: the one under the output pixel's centre.
int NearestPixel(int source, int output, int i) {
    const int64_t step = (static_cast<int64_t>(source) << kFractionBits) / output;
    return static_cast<int>((step / 2 + i * step) >> kFractionBits);
}

// A pixel's blue and red side by side in the two halves of 64 bits, and its green: room for
// each channel multiplied by two weights.
uint64_t BlueRed(uint32_t pixel) {
    return static_cast<uint64_t>(pixel & 0xFF) | static_cast<uint64_t>(pixel & 0xFF0000) << 16;
}
uint32_t Green(uint32_t pixel) { return pixel >> 8 & 0xFF; }

PixelRect Clip(const PixelRect& rect, const PixelRect& to) {
    const int left = std::max(rect.x, to.x), top = std::max(rect.y, to.y);
    const int right = std::min(rect.x + rect.width, to.x + to.width);
    const int bottom = std::min(rect.y + rect.height, to.y + to.height);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

// The output pixels along an axis whose taps mix any picture pixel in [from, to): the first
// and one past the last, counted from the picture's place; equal when none does.
std::pair<int, int> OutputSpan(const std::vector<PixelTap>& taps, int from, int to) {
    int begin = -1, end = -1;
    for (int i = 0; i < static_cast<int>(taps.size()); ++i)
        if (taps[i].first < to && taps[i].second >= from) {
            if (begin < 0) begin = i;
            end = i + 1;
        }
    if (begin < 0) return {0, 0};
    return {begin, end};
}

}  // namespace

std::vector<PixelTap> AxisTaps(int picture, int repeat, int output, bool filtered) {
    std::vector<PixelTap> taps(std::max(0, output));
    if (picture <= 0 || output <= 0) return taps;
    if (!filtered) {
        for (int i = 0; i < output; ++i) {
            const int pixel = NearestPixel(picture, output, i);
            taps[i] = {pixel, pixel, 0};
        }
        return taps;
    }
    // The repeated picture, `repeated` pixels, filtered to `output`: output pixel i's centre
    // falls at step * (i + 1/2) of it, counted from its first pixel's centre; before the
    // first centre or past the last the edge pixel alone.
    const int repeated = picture * std::max(1, repeat);
    const int64_t step = (static_cast<int64_t>(repeated) << kFractionBits) / output;
    const int64_t start = (step + 1) / 2 - kOne / 2;
    for (int i = 0; i < output; ++i) {
        const int64_t at = start + i * step;
        int from = 0, to = 0, weight = 0;
        if (at >= 0) {
            from = static_cast<int>(at >> kFractionBits);
            if (from > repeated - 2) {
                from = to = repeated - 1;
            } else {
                to = from + 1;
                weight = static_cast<int>(at >> kWeightShift) & (kFullWeight - 1);
            }
        }
        const int first = NearestPixel(picture, repeated, from);
        const int second = NearestPixel(picture, repeated, to);
        taps[i] = weight == 0 || first == second ? PixelTap{first, first, 0}
                                                 : PixelTap{first, second, weight};
    }
    return taps;
}

void SoftwareFrame::Place(PixelSize picture, PixelSize output, Scaling scaling) {
    placed_ = true;
    picture_ = picture;
    output_ = output;
    scaling_ = scaling;
    const PicturePlacement placement = PlacePicture(picture, output, scaling);
    place_ = Clip(placement.target, {0, 0, output.width, output.height});
    if (picture.width <= 0 || picture.height <= 0) place_ = {};
    const bool filtered = scaling == Scaling::Sharp;
    columns_ = AxisTaps(picture.width, placement.scaleX, place_.width, filtered);
    rows_ = AxisTaps(picture.height, placement.scaleY, place_.height, filtered);
}

PixelRect SoftwareFrame::OutputOf(const PixelRect& part) const {
    const auto [left, right] = OutputSpan(columns_, part.x, part.x + part.width);
    const auto [top, bottom] = OutputSpan(rows_, part.y, part.y + part.height);
    if (left == right || top == bottom) return {};
    return {place_.x + left, place_.y + top, right - left, bottom - top};
}

void SoftwareFrame::DrawPart(std::span<const uint32_t> picture, const PixelRect& part,
                             FramePixels frame) {
    if (part.width <= 0 || part.height <= 0) return;
    const PixelTap* columns = &columns_[part.x - place_.x];
    int from = columns[0].first, to = columns[0].second;
    for (int x = 0; x < part.width; ++x) {
        from = std::min(from, columns[x].first);
        to = std::max(to, columns[x].second);
    }
    // Each row is mixed down first, once for the picture's columns the part takes, then
    // across for each output pixel; channels to 7 + 7 bits, then their top 8 kept.
    downBlueRed_.resize(to - from + 1);
    downGreen_.resize(to - from + 1);
    const size_t width = picture_.width;
    PixelTap mixedRow{-1, -1, -1};
    for (int y = part.y; y < part.y + part.height; ++y) {
        const PixelTap& row = rows_[y - place_.y];
        if (row != mixedRow) {
            const uint32_t* upper = &picture[row.first * width + from];
            const uint32_t* lower = &picture[row.second * width + from];
            const uint32_t up = kFullWeight - row.weight, down = row.weight;
            for (int i = 0; i <= to - from; ++i) {
                downBlueRed_[i] = BlueRed(upper[i]) * up + BlueRed(lower[i]) * down;
                downGreen_[i] = Green(upper[i]) * up + Green(lower[i]) * down;
            }
            mixedRow = row;
        }
        uint32_t* out = frame.pixels + static_cast<size_t>(y) * frame.stride + part.x;
        for (int x = 0; x < part.width; ++x) {
            const PixelTap& column = columns[x];
            const int first = column.first - from, second = column.second - from;
            const uint64_t left = kFullWeight - column.weight, right = column.weight;
            const uint64_t blueRed =
                (downBlueRed_[first] * left + downBlueRed_[second] * right) >> kMixShift;
            const uint64_t green =
                (downGreen_[first] * left + downGreen_[second] * right) >> kMixShift;
            out[x] =
                static_cast<uint32_t>((blueRed & 0xFF) | (blueRed >> 32 & 0xFF) << 16 | green << 8);
        }
    }
}

std::vector<PixelRect> SoftwareFrame::Draw(std::span<const uint32_t> picture, PixelSize pictureSize,
                                           Scaling scaling, FramePixels frame, bool whole) {
    const PixelSize output = frame.size;
    if (output.width <= 0 || output.height <= 0) return {};
    if (static_cast<int64_t>(picture.size()) <
        static_cast<int64_t>(std::max(0, pictureSize.width)) * std::max(0, pictureSize.height))
        pictureSize = {};
    if (whole || !placed_ || pictureSize != picture_ || output != output_ || scaling != scaling_) {
        Place(pictureSize, output, scaling);
        const auto count = static_cast<size_t>(picture_.width) * picture_.height;
        shown_.assign(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(count));
        // Black around the picture's place, then the picture.
        for (int y = 0; y < output.height; ++y) {
            uint32_t* row = frame.pixels + static_cast<size_t>(y) * frame.stride;
            if (y < place_.y || y >= place_.y + place_.height) {
                std::fill(row, row + output.width, 0);
                continue;
            }
            std::fill(row, row + place_.x, 0);
            std::fill(row + place_.x + place_.width, row + output.width, 0);
        }
        DrawPart(picture, place_, frame);
        return {{0, 0, output.width, output.height}};
    }
    std::vector<PixelRect> parts = TakeChangedParts(shown_, picture, picture_);
    for (PixelRect& part : parts) {
        part = OutputOf(part);
        DrawPart(picture, part, frame);
    }
    std::erase_if(parts, [](const PixelRect& part) { return part.width == 0; });
    return parts;
}
