// The room's QR code for the page (web/room-qr.js): the page hands the pad link's bytes and a
// buffer of kx_qr_max_modules() bytes, and gets the code's modules in it.
#include "net/qr_code.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

extern "C" {

// The code of the `length` bytes at `text`: its size x size modules row by row at `out`, 1
// dark and 0 light, and its size; 0 when the text is too long for any code.
int kx_qr_modules(const char* text, int length, uint8_t* out) {
    const auto code = net::EncodeQr(std::string_view(text, static_cast<size_t>(length)));
    if (!code) return 0;
    std::copy(code->modules.begin(), code->modules.end(), out);
    return code->size;
}

int kx_qr_max_modules() { return net::kQrMaxSize * net::kQrMaxSize; }

}  // extern "C"
