/*
 * Builds the table from code page 437 bytes to Unicode, and writes and reads single characters as
 * UTF-8. The table's upper half comes from kHighHalf, which FromUnicode also searches, so both
 * directions agree.
 */
#include "pc/video/cp437.h"

namespace cp437 {

namespace {
constexpr std::array<char32_t, 32> kControlGlyphs = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};

constexpr std::array<char32_t, 256> MakeTable() {
    std::array<char32_t, 256> table{};
    for (int i = 0; i < 32; ++i) table[i] = kControlGlyphs[i];
    for (int i = 32; i < 127; ++i) table[i] = static_cast<char32_t>(i);
    // Byte 127 has a glyph on the screen, unlike ASCII's DEL, so the ASCII loop stops before it.
    table[127] = U'⌂';
    for (int i = 0; i < 128; ++i) table[128 + i] = kHighHalf[i];
    return table;
}
}  // namespace

const std::array<char32_t, 256> kUnicode = MakeTable();

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+2588 takes this branch and becomes the bytes E2 96 88.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t NextUtf8Char(std::string_view text, size_t& pos) {
    auto lead = static_cast<unsigned char>(text[pos++]);
    // The count of bytes that follow the lead byte; -1 for 0x80 to 0xBF, which cannot start a
    // character.
    int length = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (length < 0) return U'\uFFFD';
    // The mask keeps the lead byte's own bits: 0x1F, 0x0F or 0x07 for one, two or three following
    // bytes.
    char32_t c = length == 0 ? lead : lead & (0x3F >> length);
    for (int i = 0; i < length; ++i) {
        // The byte that breaks the sequence is not consumed, so the next call starts with it.
        if (pos == text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80)
            return U'\uFFFD';
        c = (c << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    }
    return c;
}

}  // namespace cp437
