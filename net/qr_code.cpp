#include "net/qr_code.h"

#include <qrcodegen.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace net {

std::optional<QrCode> EncodeQr(std::string_view text) {
    constexpr size_t kBufferBytes = qrcodegen_BUFFER_LEN_FOR_VERSION(kQrMaxVersion);
    // The library takes the text in the buffer it also works in, which must hold a whole symbol.
    if (text.size() > kBufferBytes) return std::nullopt;
    std::array<uint8_t, kBufferBytes> work{};
    std::array<uint8_t, kBufferBytes> symbol{};
    std::copy(text.begin(), text.end(), work.begin());
    if (!qrcodegen_encodeBinary(work.data(), text.size(), symbol.data(), qrcodegen_Ecc_MEDIUM,
                                qrcodegen_VERSION_MIN, kQrMaxVersion, qrcodegen_Mask_AUTO,
                                /*boostEcl=*/false))
        return std::nullopt;
    QrCode code;
    code.size = qrcodegen_getSize(symbol.data());
    code.dark.reserve(static_cast<size_t>(code.size) * code.size);
    for (int y = 0; y < code.size; ++y)
        for (int x = 0; x < code.size; ++x)
            code.dark.push_back(qrcodegen_getModule(symbol.data(), x, y));
    return code;
}

}  // namespace net
