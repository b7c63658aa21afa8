#include "pc/keyboard/pad_steering.h"

#include <cstdlib>

#include "pc/keyboard/bios_key_table.h"

namespace {

constexpr uint8_t kArrowScans[] = {0, 72, 77, 80, 75};  // by direction: up, right, down, left

// Out of a stick's range of 32767 each way: pushed beyond half of it, it points; it keeps
// pointing until it is back within a quarter, so a stick held near the edge does not flicker.
constexpr int kPushed = 16384;
constexpr int kReleased = 8192;

}  // namespace

std::optional<BiosKey> PadKeyWord(uint8_t code, int direction) {
    if (code == 0) return std::nullopt;
    if (direction >= 1 && direction <= 4 && code == kArrowScans[direction]) return BiosKey{0, code};
    for (int key = 0; key < kHidUsageCount; ++key)
        for (KeyShift shift : {KeyShift::Normal, KeyShift::Shift, KeyShift::Ctrl})
            if (auto word = BiosWord(static_cast<HidUsage>(key), shift); word && word->ch == code)
                return word;
    return BiosKey{code, 0};  // a character no key types alone, as Alt and the number pad give it
}

std::optional<int> StickDirection(int x, int y, std::optional<int> held) {
    const int ax = std::abs(x), ay = std::abs(y);
    if (ax < kPushed && ay < kPushed) {
        if (held && (ax >= kReleased || ay >= kReleased)) return held;
        return std::nullopt;
    }
    if (ax > ay) return x > 0 ? 2 : 4;
    return y > 0 ? 3 : 1;
}
