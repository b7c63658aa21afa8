/*
 * Compares a new picture with the one last shown and returns the rectangles to redraw, updating
 * the shown picture in the same pass. It works in bands of 16 rows: each band's rows mark the
 * squares that differ, runs of marked squares become parts, and a part may extend one from the
 * band above. The next call compares with what this one stored, so the caller must draw every
 * returned part.
 */
#include "pc/video/changed_parts.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether `count` pixels at `a` and at `b` are the same, compared eight bytes at a time (a
// memcmp, which std::equal becomes, is a loop over bytes in WebAssembly).
template <typename Pixel>
bool Same(const Pixel* a, const Pixel* b, size_t count) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    size_t bytes = count * sizeof(Pixel);
    for (; bytes >= sizeof(uint64_t); bytes -= sizeof(uint64_t)) {
        uint64_t u, v;
        // Loaded through memcpy because one-byte pixels need not start at an eight-byte boundary.
        std::memcpy(&u, x, sizeof u);
        std::memcpy(&v, y, sizeof v);
        if (u != v) return false;
        x += sizeof u;
        y += sizeof v;
    }
    // The bytes left over: ten one-byte pixels take one step of eight above and two here.
    for (; bytes > 0; --bytes)
        if (*x++ != *y++) return false;
    return true;
}

}  // namespace

template <typename Pixel>
std::vector<PixelRect> TakeChangedParts(std::vector<Pixel>& shown,
                                        std::type_identity_t<std::span<const Pixel>> now,
                                        PixelSize size) {
    constexpr int kSide = 16;
    std::vector<PixelRect> parts;
    const size_t count = static_cast<size_t>(std::max(0, size.width)) * std::max(0, size.height);
    if (shown.size() != count || now.size() < count) {
        shown.assign(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(count));
        if (count != 0) parts.push_back({0, 0, size.width, size.height});
        return parts;
    }
    const int width = size.width;
    // Rounded up, so a width of 330 gives 21 squares, the last of them 10 pixels wide.
    const int squares = (width + kSide - 1) / kSide;
    std::vector<bool> changed(squares);
    for (int top = 0; top < size.height; top += kSide) {
        const int bottom = std::min(size.height, top + kSide);
        std::fill(changed.begin(), changed.end(), false);
        for (int y = top; y < bottom; ++y) {
            Pixel* was = &shown[static_cast<size_t>(y) * width];
            const Pixel* is = &now[static_cast<size_t>(y) * width];
            // One comparison settles an unchanged row, with no square tested and nothing copied.
            if (Same(is, was, static_cast<size_t>(width))) continue;
            for (int square = 0; square < squares; ++square) {
                const int x = square * kSide, end = std::min(width, x + kSide);
                if (!changed[square] && !Same(is + x, was + x, static_cast<size_t>(end - x)))
                    changed[square] = true;
            }
            // Copied only after the squares are tested, since they are compared with the old
            // pixels in this same row.
            std::copy(is, is + width, was);
        }
        for (int square = 0; square < squares;) {
            if (!changed[square]) {
                ++square;
                continue;
            }
            const int first = square;
            while (square < squares && changed[square]) ++square;
            // Squares 2 and 3 give x 32 and width 32; the right edge is held to the picture's
            // width.
            const PixelRect part{first * kSide, top,
                                 std::min(width, square * kSide) - first * kSide, bottom - top};
            // The same columns changed in the squares just above: one part.
            const auto above = std::find_if(parts.begin(), parts.end(), [&](const PixelRect& p) {
                // Only a part that ends exactly at this band's top matches. One with y 0 and
                // height 16 is extended at top 16, but no longer at top 32, where a new part
                // begins.
                return p.x == part.x && p.width == part.width && p.y + p.height == top;
            });
            if (above != parts.end())
                above->height += part.height;
            else
                parts.push_back(part);
        }
    }
    return parts;
}

// The template's body is in this file alone, so each pixel type needs its instantiation here
// beside the extern declaration in the header.
template std::vector<PixelRect> TakeChangedParts(std::vector<uint8_t>&, std::span<const uint8_t>,
                                                 PixelSize);
template std::vector<PixelRect> TakeChangedParts(std::vector<uint32_t>&, std::span<const uint32_t>,
                                                 PixelSize);
