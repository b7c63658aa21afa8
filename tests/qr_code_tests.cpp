// QR codes of texts, read back by an independent decoder (zbar) from a picture of the symbol
// with its quiet zone; the version each text needs and the function patterns' bits, against
// the standard's own tables.

#include <gtest/gtest.h>
#include <zbar.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "net/qr_code.h"

namespace {

using net::EncodeQr;
using net::QrCode;

constexpr int kQuietModules = 4;
constexpr int kPixelsPerModule = 3;

// What zbar reads in a grey picture of `code`, black on white, its bytes as they stand.
std::optional<std::string> Decoded(const QrCode& code) {
    using namespace zbar;  // its C interface, which zbar.h declares in the namespace for C++
    const int side = (code.size + 2 * kQuietModules) * kPixelsPerModule;
    std::vector<uint8_t> grey(static_cast<size_t>(side) * side, 0xFF);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int mx = x / kPixelsPerModule - kQuietModules;
            const int my = y / kPixelsPerModule - kQuietModules;
            if (mx >= 0 && my >= 0 && mx < code.size && my < code.size && code.Dark(mx, my))
                grey[static_cast<size_t>(y) * side + x] = 0;
        }
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, side, side);
    zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    std::optional<std::string> text;
    if (zbar_scan_image(scanner, image) == 1) {
        const zbar_symbol_t* symbol = zbar_image_first_symbol(image);
        text.emplace(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return text;
}

std::string Repeated(std::string_view pattern, size_t length) {
    std::string text;
    while (text.size() < length) text += pattern;
    text.resize(length);
    return text;
}

std::string HighBytes() {
    std::string text;
    for (int byte = 0x80; byte <= 0xFF; ++byte) text += static_cast<char>(byte);
    return text;
}

// The most bytes each version holds at level M, versions 1 to 10 (the standard's capacity
// table).
constexpr int kCapacity[] = {14, 26, 42, 62, 84, 106, 122, 152, 180, 213};

struct Case {
    std::string text;
    int version;
};

std::vector<Case> Cases() {
    std::vector<Case> cases = {
        {"a", 1},
        {"x", 1},
        {"0", 1},
        {"kormivex", 1},
        {"12345678", 1},
        {"pad relay", 1},
        {"pad code", 1},
        {"https://kormivex.example/index.html?pad=abcdefgh234567zz&relay=wss%3A%2F%2Frelay."
         "example.net%3A7777",
         6},
        {"http://192.168.1.20:8080/index.html?pad=q2rtk7mxa4wz6bnc&relay=ws%3A%2F%2F192.168.1."
         "20%3A7777",
         6},
        {HighBytes(), 8},
        {Repeated("0123456789abcdefghijklmnopqrstuvwxyz", 200), 10},
    };
    // Each version at its capacity, and one byte more in the next.
    for (int v = 1; v <= net::kQrMaxVersion; ++v) {
        const std::string pattern = "room " + std::to_string(v) + " of the table, ";
        cases.push_back({Repeated(pattern, kCapacity[v - 1]), v});
        if (v > 1) cases.push_back({Repeated(pattern, kCapacity[v - 2] + 1), v});
    }
    return cases;
}

TEST(QrCode, ZbarReadsEveryTextBackFromTheSmallestVersionThatHoldsIt) {
    std::set<int> masks;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(testing::Message() << c.text.size() << " bytes: " << c.text);
        const auto code = EncodeQr(c.text);
        ASSERT_TRUE(code);
        EXPECT_EQ(code->version, c.version);
        EXPECT_EQ(code->size, 17 + 4 * c.version);
        ASSERT_EQ(code->modules.size(), static_cast<size_t>(code->size * code->size));
        EXPECT_EQ(Decoded(*code), c.text);
        masks.insert(code->mask);
    }
    // So every mask's pattern was decoded.
    EXPECT_EQ(masks.size(), 8U);
}

TEST(QrCode, NoCodeForMoreThanVersion10Holds) {
    EXPECT_TRUE(EncodeQr(std::string(213, 'x')));
    EXPECT_FALSE(EncodeQr(std::string(214, 'x')));
    EXPECT_FALSE(EncodeQr(std::string(5000, 'x')));
}

// The format information of level M with each mask, bit 14 first (the standard's table).
constexpr int kLevelMFormat[8] = {
    0b101010000010010, 0b101000100100101, 0b101111001111100, 0b101101101001011,
    0b100010111111001, 0b100000011001110, 0b100111110010111, 0b100101010100000,
};

// The version information of versions 7 to 10 (the standard's table).
constexpr int kVersionInformation[4] = {0x07C94, 0x085BC, 0x09A99, 0x0A4D3};

// The 15 format bits of the copy around the top left finder and of the split one, bit 0 first
// as each is placed.
int TopLeftFormat(const QrCode& code) {
    const int positions[15][2] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
                                  {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};
    int bits = 0;
    for (int i = 0; i < 15; ++i) bits |= (code.Dark(positions[i][0], positions[i][1]) ? 1 : 0) << i;
    return bits;
}

int SplitFormat(const QrCode& code) {
    int bits = 0;
    for (int i = 0; i < 8; ++i) bits |= (code.Dark(code.size - 1 - i, 8) ? 1 : 0) << i;
    for (int i = 8; i < 15; ++i) bits |= (code.Dark(8, code.size - 15 + i) ? 1 : 0) << i;
    return bits;
}

// Whether a finder with its top left module at (left, top) is there: dark 7 x 7 border, light
// ring, dark 3 x 3 middle, and its light separator inside the symbol.
bool FinderAt(const QrCode& code, int left, int top) {
    for (int dy = -1; dy <= 7; ++dy)
        for (int dx = -1; dx <= 7; ++dx) {
            const int x = left + dx;
            const int y = top + dy;
            if (x < 0 || y < 0 || x >= code.size || y >= code.size) continue;
            const int ring = std::max(std::abs(dx - 3), std::abs(dy - 3));
            if (code.Dark(x, y) != (ring == 0 || ring == 1 || ring == 3)) return false;
        }
    return true;
}

TEST(QrCode, FunctionPatternsAndFormatAndVersionBitsAreTheStandards) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(testing::Message() << c.text.size() << " bytes");
        const auto code = EncodeQr(c.text);
        ASSERT_TRUE(code);
        const int last = code->size - 1;
        EXPECT_TRUE(FinderAt(*code, 0, 0));
        EXPECT_TRUE(FinderAt(*code, last - 6, 0));
        EXPECT_TRUE(FinderAt(*code, 0, last - 6));
        for (int i = 8; i <= last - 8; ++i) {
            EXPECT_EQ(code->Dark(i, 6), i % 2 == 0) << "timing row at " << i;
            EXPECT_EQ(code->Dark(6, i), i % 2 == 0) << "timing column at " << i;
        }
        EXPECT_TRUE(code->Dark(8, last - 7)) << "the dark module";
        ASSERT_GE(code->mask, 0);
        ASSERT_LT(code->mask, 8);
        const int format = kLevelMFormat[code->mask];
        EXPECT_EQ(TopLeftFormat(*code), format);
        EXPECT_EQ(SplitFormat(*code), format);
        if (code->version < 7) continue;
        // Bit i of the version information: above the bottom left finder at column i / 3,
        // row size - 11 + i % 3, and mirrored left of the top right one.
        int below = 0;
        int right = 0;
        for (int i = 0; i < 18; ++i) {
            below |= (code->Dark(i / 3, code->size - 11 + i % 3) ? 1 : 0) << i;
            right |= (code->Dark(code->size - 11 + i % 3, i / 3) ? 1 : 0) << i;
        }
        EXPECT_EQ(below, kVersionInformation[code->version - 7]);
        EXPECT_EQ(right, kVersionInformation[code->version - 7]);
    }
}

}  // namespace
