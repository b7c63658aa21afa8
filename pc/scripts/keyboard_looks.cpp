#include "pc/scripts/keyboard_looks.h"

void KeyboardLooks::FlushNoKeys() {
    if (idleLooks_ == 0) return;
    const uint64_t looks = idleLooks_;
    idleLooks_ = 0;
    sink_.NoKeys(looks);
}

void KeyboardLooks::KeyTaken(BiosKey key) {
    // The break's own word is taken only when the break is acted on right after; the break is
    // the item there instead.
    if (key == Keyboard::kBreakWord) return;
    FlushNoKeys();
    sink_.Key(key);
}

void KeyboardLooks::BreakTaken(uint32_t check) {
    FlushNoKeys();
    sink_.Break(check);
}

void KeyboardLooks::ProgramEnded(int status, std::optional<BiosKey> leftInBuffer) {
    FlushNoKeys();
    if (leftInBuffer == Keyboard::kBreakWord) leftInBuffer.reset();
    sink_.Ended(status, leftInBuffer);
}
