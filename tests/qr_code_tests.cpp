// QR codes of texts, read back by an independent decoder (zbar) from a picture of the symbol
// with its quiet zone, each in the smallest version that holds it at level M (the standard's
// capacity table), and none past version 10.

#include <gtest/gtest.h>
#include <zbar.h>

#include <cstdint>
#include <optional>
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
    for (const Case& c : Cases()) {
        SCOPED_TRACE(testing::Message() << c.text.size() << " bytes: " << c.text);
        const auto code = EncodeQr(c.text);
        ASSERT_TRUE(code);
        EXPECT_EQ(code->size, 17 + 4 * c.version);
        ASSERT_EQ(code->dark.size(), static_cast<size_t>(code->size * code->size));
        EXPECT_EQ(Decoded(*code), c.text);
    }
}

TEST(QrCode, NoCodeForMoreThanVersion10Holds) {
    EXPECT_TRUE(EncodeQr(std::string(213, 'x')));
    EXPECT_FALSE(EncodeQr(std::string(214, 'x')));
    EXPECT_FALSE(EncodeQr(std::string(5000, 'x')));
}

}  // namespace
