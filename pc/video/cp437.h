#pragma once
// Code page 437, the character set of the DOS screen and of every text the programs show.
// Texts are written in the source as UTF-8 and turned into code page 437 bytes at compile
// time by the _cp437 literal, so a text reads in the code as it reads on the screen.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cp437 {

// The Unicode character each byte shows as on a PC screen (0 shows as a blank).
extern const std::array<char32_t, 256> kUnicode;

// clang-format off
constexpr std::array<char32_t, 128> kHighHalf = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

// The byte that shows `c`, for printable ASCII and the upper half; none for anything else.
constexpr std::optional<uint8_t> FromUnicode(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
    for (size_t i = 0; i < kHighHalf.size(); ++i)
        if (kHighHalf[i] == c) return static_cast<uint8_t>(0x80 + i);
    return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t c);
// The character of UTF-8 `text` that starts at `pos`, moving `pos` past it; U+FFFD for a
// broken sequence. `pos` must be inside `text`.
char32_t NextUtf8Char(std::string_view text, size_t& pos);

// Compile-time conversion of a UTF-8 literal into code page 437 bytes.
template <size_t N>
struct Utf8Literal {
    char bytes[N]{};
    consteval Utf8Literal(const char (&s)[N]) {
        for (size_t i = 0; i < N; ++i) bytes[i] = s[i];
    }
};

template <size_t N>
struct Encoded {
    char bytes[N]{};
    size_t size = 0;
};

template <size_t N>
consteval Encoded<N> Encode(const Utf8Literal<N>& text) {
    Encoded<N> out;
    for (size_t i = 0; i + 1 < N;) {
        auto b = static_cast<unsigned char>(text.bytes[i]);
        char32_t c;
        size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        for (size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text.bytes[i + k]) & 0x3F);
        i += length;
        auto byte = FromUnicode(c);
        if (!byte) throw "character has no code page 437 byte";
        out.bytes[out.size++] = static_cast<char>(*byte);
    }
    return out;
}

template <Utf8Literal S>
inline constexpr Encoded kEncoded = Encode(S);

}  // namespace cp437

template <cp437::Utf8Literal S>
constexpr std::string_view operator""_cp437() {
    return {cp437::kEncoded<S>.bytes, cp437::kEncoded<S>.size};
}
