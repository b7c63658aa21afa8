/*
 * Reduces the shown screen to one 64-bit number by feeding sizes and contents, byte by byte,
 * through Mix. Two sides can compare digests only if both feed the same bytes in the same order.
 */
#include "pc/video/picture_digest.h"

namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// The xor comes before the multiplication, as FNV-1a requires; the product wraps at 64 bits.
uint64_t Mix(uint64_t digest, uint8_t byte) { return (digest ^ byte) * kFnvPrime; }

uint64_t MixSize(uint64_t digest, int size) {
    const auto value = static_cast<uint32_t>(size);
    // Shifting fixes the byte order on any machine: 320 is fed as 0x40, 0x01, 0, 0.
    for (int shift = 0; shift < 32; shift += 8)
        digest = Mix(digest, static_cast<uint8_t>(value >> shift));
    return digest;
}

}  // namespace

uint64_t PictureDigest(const Framebuffer& picture) {
    uint64_t digest = MixSize(MixSize(kFnvOffset, picture.width), picture.height);
    // Colour numbers are mixed, not the palette, so a change of palette alone leaves the digest
    // the same.
    for (uint8_t pixel : picture.pixels) digest = Mix(digest, pixel);
    return digest;
}

uint64_t TextDigest(const TextScreen& text) {
    uint64_t digest = MixSize(MixSize(kFnvOffset, TextScreen::kColumns), TextScreen::kRows);
    for (int row = 0; row < TextScreen::kRows; ++row)
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            const TextCell cell = text.At(row, column);
            digest = Mix(Mix(digest, cell.ch), cell.attr);
        }
    digest = Mix(digest, static_cast<uint8_t>(text.CursorRow()));
    return Mix(digest, static_cast<uint8_t>(text.CursorColumn()));
}

uint64_t ShownScreenDigest(const Video& video) {
    return video.graphicsShown ? PictureDigest(video.graphics) : TextDigest(video.text);
}
