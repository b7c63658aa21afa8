#pragma once
// QR codes of a text, for a room's pad link that a phone's camera opens: byte mode, error
// correction level M, the smallest version from 1 to kQrMaxVersion that holds the text, and
// the data mask of the lowest penalty. Pure: bytes in, modules out.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace net {

inline constexpr int kQrMaxVersion = 10;
inline constexpr int kQrMaxSize = 17 + 4 * kQrMaxVersion;  // modules a side

// A QR code's symbol: `size` x `size` modules, without the quiet zone around it.
struct QrCode {
    int version = 0;               // 1..kQrMaxVersion
    int mask = 0;                  // the data mask applied, 0..7
    int size = 0;                  // 17 + 4 * version
    std::vector<uint8_t> modules;  // row by row from the top left, 1 dark and 0 light

    bool Dark(int x, int y) const { return modules[y * size + x] != 0; }
};

// The code of `text`'s bytes as they stand, or none when they are too many for every version
// (more than 213 at level M of version 10).
std::optional<QrCode> EncodeQr(std::string_view text);

}  // namespace net
