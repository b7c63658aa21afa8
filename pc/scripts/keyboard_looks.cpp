#include "pc/scripts/keyboard_looks.h"

namespace {

constexpr BiosKey kBreakMark{0, 0};  // the word the break key leaves in the buffer

}  // namespace

void KeyboardLooks::FlushNoKeys() {
    if (idleLooks_ == 0) return;
    const uint64_t looks = idleLooks_;
    idleLooks_ = 0;
    sink_.NoKeys(looks);
}

void KeyboardLooks::KeyTaken(BiosKey key) {
    // The break's own word is taken only when the break is acted on right after; the break is
    // the item there instead.
    if (key == kBreakMark) return;
    FlushNoKeys();
    sink_.Key(key);
}

void KeyboardLooks::BreakTaken() {
    FlushNoKeys();
    sink_.Break();
}

void KeyboardLooks::ProgramEnded(int status, std::optional<BiosKey> leftInBuffer) {
    FlushNoKeys();
    if (leftInBuffer == kBreakMark) leftInBuffer.reset();
    sink_.Ended(status, leftInBuffer);
}
