// A QR code as ISO/IEC 18004 lays it out: the text's bytes in one byte-mode segment, split
// into blocks that each get Reed-Solomon error correction codewords, interleaved and placed
// in the two-module-wide zigzag around the function patterns, then masked.

#include "net/qr_code.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <utility>

namespace net {
namespace {

// How level M splits each version's codewords: `shortBlocks` blocks of `shortDataBytes` data
// bytes, then `longBlocks` of one byte more, each followed by `ecBytes` correction bytes.
struct BlockLayout {
    int ecBytes;
    int shortBlocks;
    int shortDataBytes;
    int longBlocks;

    int Blocks() const { return shortBlocks + longBlocks; }
    int DataBytes() const {
        return shortBlocks * shortDataBytes + longBlocks * (shortDataBytes + 1);
    }
};

constexpr std::array<BlockLayout, kQrMaxVersion> kLevelM = {{
    {10, 1, 16, 0},
    {16, 1, 28, 0},
    {26, 1, 44, 0},
    {18, 2, 32, 0},
    {24, 2, 43, 0},
    {16, 4, 27, 0},
    {18, 4, 31, 0},
    {22, 2, 38, 2},
    {22, 3, 36, 2},
    {26, 4, 43, 1},
}};

// The rows (and columns) of the alignment patterns' centres, from version 2 on.
constexpr std::array<std::array<int, 3>, kQrMaxVersion> kAlignmentCentres = {{
    {},
    {6, 18},
    {6, 22},
    {6, 26},
    {6, 30},
    {6, 34},
    {6, 22, 38},
    {6, 24, 42},
    {6, 26, 46},
    {6, 28, 50},
}};

constexpr int kLevelMBits = 0b00;                   // level M in the format information
constexpr int kFormatGenerator = 0b10100110111;     // BCH (15, 5)
constexpr int kFormatXor = 0b101010000010010;       // so that no format information is all light
constexpr int kVersionGenerator = 0b1111100100101;  // BCH (18, 6)
constexpr int kFieldPolynomial = 0x11D;             // x^8 + x^4 + x^3 + x^2 + 1, GF(256)

uint8_t FieldMultiply(uint8_t a, uint8_t b) {
    int product = 0;
    int shifted = a;
    for (int bit = 0; bit < 8; ++bit) {
        if (b & (1 << bit)) product ^= shifted;
        shifted <<= 1;
        if (shifted & 0x100) shifted ^= kFieldPolynomial;
    }
    return static_cast<uint8_t>(product);
}

// The generator of `degree` correction bytes, (x - a^0)(x - a^1)...(x - a^(degree-1)) with
// a = 2, its coefficients from the highest power down (the first, 1, included).
std::vector<uint8_t> ReedSolomonGenerator(int degree) {
    std::vector<uint8_t> generator = {1};
    uint8_t root = 1;
    for (int i = 0; i < degree; ++i) {
        // Times (x + root): minus is plus in GF(256).
        std::vector<uint8_t> next(generator.size() + 1, 0);
        for (size_t k = 0; k < generator.size(); ++k) {
            next[k] ^= generator[k];
            next[k + 1] ^= FieldMultiply(generator[k], root);
        }
        generator = std::move(next);
        root = FieldMultiply(root, 2);
    }
    return generator;
}

// The correction bytes of `data`: the remainder of data(x) * x^degree divided by the generator.
std::vector<uint8_t> CorrectionBytes(const std::vector<uint8_t>& data,
                                     const std::vector<uint8_t>& generator) {
    const size_t degree = generator.size() - 1;
    std::vector<uint8_t> remainder(degree, 0);
    for (const uint8_t byte : data) {
        const uint8_t factor = byte ^ remainder.front();
        std::rotate(remainder.begin(), remainder.begin() + 1, remainder.end());
        remainder.back() = 0;
        for (size_t k = 0; k < degree; ++k) remainder[k] ^= FieldMultiply(generator[k + 1], factor);
    }
    return remainder;
}

// `value` followed by the remainder of its division by `generator` (a polynomial over GF(2)
// of degree `degree`, as bits).
int WithBchCode(int value, int generator, int degree) {
    int remainder = value << degree;
    for (int bit = std::numeric_limits<int>::digits - 1; bit >= degree; --bit)
        if (remainder & (1 << bit)) remainder ^= generator << (bit - degree);
    return (value << degree) | remainder;
}

class BitStream {
  public:
    void Append(int value, int bits) {
        for (int bit = bits - 1; bit >= 0; --bit) bits_.push_back(((value >> bit) & 1) != 0);
    }
    size_t Size() const { return bits_.size(); }
    // The bits as bytes, the first bit the top one of the first byte; Size() is whole bytes.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> bytes(bits_.size() / 8, 0);
        for (size_t i = 0; i < bits_.size(); ++i)
            if (bits_[i]) bytes[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        return bytes;
    }

  private:
    std::vector<bool> bits_;
};

// The byte count field's width.
int CountFieldBits(int version) { return version <= 9 ? 8 : 16; }

// The data codewords: mode, count, the bytes, the terminator and the padding.
std::vector<uint8_t> DataCodewords(std::string_view text, int version) {
    const size_t capacityBits = static_cast<size_t>(kLevelM[version - 1].DataBytes()) * 8;
    BitStream stream;
    stream.Append(0b0100, 4);  // byte mode
    stream.Append(static_cast<int>(text.size()), CountFieldBits(version));
    for (const char c : text) stream.Append(static_cast<uint8_t>(c), 8);
    stream.Append(0, static_cast<int>(std::min<size_t>(4, capacityBits - stream.Size())));
    stream.Append(0, static_cast<int>((8 - stream.Size() % 8) % 8));
    for (int pad = 0; stream.Size() < capacityBits; pad ^= 1) stream.Append(pad ? 0x11 : 0xEC, 8);
    return stream.Bytes();
}

// The codewords in the order they are placed: the blocks' data bytes interleaved, then their
// correction bytes.
std::vector<uint8_t> PlacedCodewords(const std::vector<uint8_t>& data, int version) {
    const BlockLayout& layout = kLevelM[version - 1];
    const std::vector<uint8_t> generator = ReedSolomonGenerator(layout.ecBytes);
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<std::vector<uint8_t>> corrections;
    auto next = data.begin();
    for (int b = 0; b < layout.Blocks(); ++b) {
        const int size = layout.shortDataBytes + (b < layout.shortBlocks ? 0 : 1);
        blocks.emplace_back(next, next + size);
        next += size;
        corrections.push_back(CorrectionBytes(blocks.back(), generator));
    }
    std::vector<uint8_t> placed;
    for (int i = 0; i <= layout.shortDataBytes; ++i)
        for (const auto& block : blocks)
            if (i < static_cast<int>(block.size())) placed.push_back(block[i]);
    for (int i = 0; i < layout.ecBytes; ++i)
        for (const auto& correction : corrections) placed.push_back(correction[i]);
    return placed;
}

bool MaskFlips(int mask, int row, int column) {
    switch (mask) {
        case 0:
            return (row + column) % 2 == 0;
        case 1:
            return row % 2 == 0;
        case 2:
            return column % 3 == 0;
        case 3:
            return (row + column) % 3 == 0;
        case 4:
            return (row / 2 + column / 3) % 2 == 0;
        case 5:
            return (row * column) % 2 + (row * column) % 3 == 0;
        case 6:
            return ((row * column) % 2 + (row * column) % 3) % 2 == 0;
        default:
            return ((row + column) % 2 + (row * column) % 3) % 2 == 0;
    }
}

// The symbol being built: its modules and which of them the function patterns hold.
class Symbol {
  public:
    explicit Symbol(int version)
        : version_(version),
          size_(17 + 4 * version),
          dark_(size_ * size_, 0),
          function_(size_ * size_, false) {
        DrawFunctionPatterns();
    }

    void PlaceCodewords(const std::vector<uint8_t>& codewords) {
        size_t bit = 0;
        const size_t bits = codewords.size() * 8;
        bool upward = true;
        for (int right = size_ - 1; right > 0; right -= 2) {
            if (right == 6) right = 5;  // the vertical timing pattern's column is skipped
            for (int step = 0; step < size_; ++step) {
                const int y = upward ? size_ - 1 - step : step;
                for (const int x : {right, right - 1}) {
                    if (function_[Index(x, y)]) continue;
                    // Modules past the last codeword are the remainder bits, light.
                    if (bit < bits)
                        dark_[Index(x, y)] =
                            static_cast<uint8_t>((codewords[bit / 8] >> (7 - bit % 8)) & 1);
                    ++bit;
                }
            }
            upward = !upward;
        }
    }

    // Flips the data modules `mask` selects; applying it twice undoes it.
    void ApplyMask(int mask) {
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x)
                if (!function_[Index(x, y)] && MaskFlips(mask, y, x)) dark_[Index(x, y)] ^= 1;
    }

    void DrawFormat(int mask) {
        const int bits = WithBchCode((kLevelMBits << 3) | mask, kFormatGenerator, 10) ^ kFormatXor;
        const auto bitAt = [bits](int i) { return ((bits >> i) & 1) != 0; };
        // Around the top left finder: down column 8, then left along row 8, skipping timing.
        for (int i = 0; i <= 5; ++i) Set(8, i, bitAt(i));
        Set(8, 7, bitAt(6));
        Set(8, 8, bitAt(7));
        Set(7, 8, bitAt(8));
        for (int i = 9; i < 15; ++i) Set(14 - i, 8, bitAt(i));
        // Again beside the other two finders.
        for (int i = 0; i < 8; ++i) Set(size_ - 1 - i, 8, bitAt(i));
        for (int i = 8; i < 15; ++i) Set(8, size_ - 15 + i, bitAt(i));
        Set(8, size_ - 8, true);  // the dark module
    }

    int Penalty() const;

    QrCode Code(int mask) && {
        return QrCode{
            .version = version_, .mask = mask, .size = size_, .modules = std::move(dark_)};
    }

  private:
    int Index(int x, int y) const { return y * size_ + x; }

    void Set(int x, int y, bool dark) {
        dark_[Index(x, y)] = dark ? 1 : 0;
        function_[Index(x, y)] = true;
    }

    void DrawFunctionPatterns() {
        for (int i = 0; i < size_; ++i) {
            Set(6, i, i % 2 == 0);
            Set(i, 6, i % 2 == 0);
        }
        DrawFinder(3, 3);
        DrawFinder(size_ - 4, 3);
        DrawFinder(3, size_ - 4);
        const auto& centres = kAlignmentCentres[version_ - 1];
        const int count = version_ == 1 ? 0 : (version_ < 7 ? 2 : 3);
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count; ++j) {
                const bool onFinder =
                    (i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0);
                if (!onFinder) DrawAlignment(centres[i], centres[j]);
            }
        DrawFormat(0);  // reserves the format modules; drawn again with the chosen mask
        if (version_ >= 7) DrawVersion();
    }

    // A finder's 7 x 7 rings and the light separator around it, clipped at the edges.
    void DrawFinder(int centreX, int centreY) {
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const int x = centreX + dx;
                const int y = centreY + dy;
                if (x < 0 || y < 0 || x >= size_ || y >= size_) continue;
                const int ring = std::max(std::abs(dx), std::abs(dy));
                Set(x, y, ring != 2 && ring != 4);
            }
    }

    void DrawAlignment(int centreX, int centreY) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                Set(centreX + dx, centreY + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
    }

    // The version's 18 bits in a 6 x 3 block above the bottom left finder and its mirror left
    // of the top right one.
    void DrawVersion() {
        const int bits = WithBchCode(version_, kVersionGenerator, 12);
        for (int i = 0; i < 18; ++i) {
            const bool dark = ((bits >> i) & 1) != 0;
            const int along = i / 3;
            const int across = size_ - 11 + i % 3;
            Set(across, along, dark);
            Set(along, across, dark);
        }
    }

    int version_;
    int size_;
    std::vector<uint8_t> dark_;
    std::vector<bool> function_;
};

// The penalty of one row or column, `at(i)` its i-th module: runs of five or more of one
// colour, and finder-like patterns (dark light dark dark dark light dark) with four light
// modules on either side, beyond the edge counting as light.
template <typename At>
int LinePenalty(int size, At at) {
    int penalty = 0;
    int run = 1;
    for (int i = 1; i <= size; ++i) {
        if (i < size && at(i) == at(i - 1)) {
            ++run;
            continue;
        }
        if (run >= 5) penalty += 3 + (run - 5);
        run = 1;
    }
    const auto light = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (i >= 0 && i < size && at(i)) return false;
        return true;
    };
    constexpr std::array<bool, 7> kFinderLike = {true, false, true, true, true, false, true};
    for (int start = 0; start + 7 <= size; ++start) {
        bool matches = true;
        for (int k = 0; k < 7 && matches; ++k) matches = at(start + k) == kFinderLike[k];
        if (!matches) continue;
        if (light(start - 4, start)) penalty += 40;
        if (light(start + 7, start + 11)) penalty += 40;
    }
    return penalty;
}

int Symbol::Penalty() const {
    const auto dark = [this](int x, int y) { return dark_[Index(x, y)] != 0; };
    int penalty = 0;
    for (int line = 0; line < size_; ++line) {
        penalty += LinePenalty(size_, [&](int i) { return dark(i, line); });
        penalty += LinePenalty(size_, [&](int i) { return dark(line, i); });
    }
    for (int y = 0; y + 1 < size_; ++y)
        for (int x = 0; x + 1 < size_; ++x) {
            const bool colour = dark(x, y);
            if (dark(x + 1, y) == colour && dark(x, y + 1) == colour &&
                dark(x + 1, y + 1) == colour)
                penalty += 3;
        }
    const int total = size_ * size_;
    const int darkCount = static_cast<int>(std::count(dark_.begin(), dark_.end(), 1));
    // 10 for each whole 5 % the dark modules' share is away from half.
    penalty += 10 * (std::abs(20 * darkCount - 10 * total) / total);
    return penalty;
}

}  // namespace

std::optional<QrCode> EncodeQr(std::string_view text) {
    int version = 1;
    const auto fits = [&](int v) {
        const size_t bits = 4 + CountFieldBits(v) + text.size() * 8;
        return bits <= static_cast<size_t>(kLevelM[v - 1].DataBytes()) * 8;
    };
    while (version <= kQrMaxVersion && !fits(version)) ++version;
    if (version > kQrMaxVersion) return std::nullopt;

    Symbol symbol(version);
    symbol.PlaceCodewords(PlacedCodewords(DataCodewords(text, version), version));
    int bestMask = 0;
    int bestPenalty = std::numeric_limits<int>::max();
    for (int mask = 0; mask < 8; ++mask) {
        symbol.ApplyMask(mask);
        symbol.DrawFormat(mask);
        const int penalty = symbol.Penalty();
        if (penalty < bestPenalty) {
            bestPenalty = penalty;
            bestMask = mask;
        }
        symbol.ApplyMask(mask);
    }
    symbol.ApplyMask(bestMask);
    symbol.DrawFormat(bestMask);
    return std::move(symbol).Code(bestMask);
}

}  // namespace net
