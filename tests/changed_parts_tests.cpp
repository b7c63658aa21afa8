// The parts of a picture that changed since it was shown: squares of 16 pixels, joined across
// and down, and the picture shown brought up to date.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/video/changed_parts.h"

namespace {

TEST(ChangedParts, AreTheSquaresThatChangedJoined) {
    const PixelSize size{40, 40};  // squares of 16: 16 + 16 + 8 each way
    std::vector<uint32_t> now(40 * 40, 1);
    std::vector<uint32_t> shown = now;
    EXPECT_TRUE(TakeChangedParts(shown, now, size).empty());
    now[0] = 2;             // square (0, 0)
    now[17 * 40 + 39] = 2;  // square (2, 1), the narrow last column
    now[20 * 40 + 16] = 2;  // square (1, 1), beside it: joined across
    now[33 * 40 + 39] = 2;  // square (2, 2), under a wider part: apart
    const std::vector<PixelRect> parts = TakeChangedParts(shown, now, size);
    const std::vector<PixelRect> expected = {{0, 0, 16, 16}, {16, 16, 24, 16}, {32, 32, 8, 8}};
    EXPECT_EQ(parts, expected);
    EXPECT_EQ(shown, now);
    EXPECT_TRUE(TakeChangedParts(shown, now, size).empty());
}

TEST(ChangedParts, APictureOfAnotherSizeIsNewWhole) {
    std::vector<uint32_t> shown(16 * 16, 1);
    const std::vector<uint32_t> now(40 * 20, 1);
    const std::vector<PixelRect> whole = {{0, 0, 40, 20}};
    EXPECT_EQ(TakeChangedParts(shown, now, {40, 20}), whole);
    EXPECT_EQ(shown, now);
    EXPECT_TRUE(TakeChangedParts(shown, now, {40, 20}).empty());
}

}  // namespace
