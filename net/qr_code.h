#pragma once
// QR codes of a text, for a room's pad link that a phone's camera opens, by Nayuki's qrcodegen
// (Debian's libqrcodegen-dev): byte mode, error correction level M, the smallest version from 1
// to kQrMaxVersion that holds the text (a small code reads best off a screen), the data mask
// of the lowest penalty. Pure: bytes in, modules out.

#include <optional>
#include <string_view>
#include <vector>

namespace net {

inline constexpr int kQrMaxVersion = 10;

// A QR code's symbol: `size` x `size` modules, without the quiet zone around it.
struct QrCode {
    int size = 0;            // 17 + 4 * version
    std::vector<bool> dark;  // row by row from the top left

    bool Dark(int x, int y) const { return dark[static_cast<size_t>(y) * size + x]; }
};

// The code of `text`'s bytes as they stand, or none when they are too many for every version
// (more than 213 at level M of version 10).
std::optional<QrCode> EncodeQr(std::string_view text);

}  // namespace net
