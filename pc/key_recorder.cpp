/*
 * Turns keyboard events into lines of a key script that ParseKeyScript can read back. Looks that
 * find nothing only raise a counter; the next key, break or ending writes the count as wait items
 * ahead of its own text and resets it. One mutex guards the counter, the ended flag and the writes
 * to the file, and the methods named Locked expect their caller to hold it. Once an ending is
 * written, nothing more reaches the file.
 */
#include "pc/key_recorder.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr BiosKey kBreakMark{0, 0};  // the word the break key leaves in the buffer

}  // namespace

std::string KeyScriptToken(BiosKey key) {
    if (key.ch == 0) {
        switch (key.scan) {
            case 72:
                return "up";
            case 80:
                return "down";
            case 75:
                return "left";
            case 77:
                return "right";
            default:
                return "x" + std::to_string(key.scan);
        }
    }
    switch (key.ch) {
        case 13:
            return "enter";
        case 27:
            return "esc";
        case 32:
            return "space";
        case 8:
            return "bksp";
        case 9:
            return "tab";
        // An apostrophe inside quotes would close the quoted text at once, so it goes out as 39; #
        // goes out as 35.
        case '\'':
        case '#':
            return std::to_string(key.ch);
    }
    if (key.ch > 32 && key.ch < 127) return std::string("'") + static_cast<char>(key.ch) + "'";
    return std::to_string(key.ch);
}

KeyRecorder::KeyRecorder(std::FILE* file, std::string_view program, std::string_view when,
                         const std::optional<std::string>& settingsBytes)
    : file_(file) {
    std::string header = "# " + std::string(program) + ", recorded " + std::string(when) + "\n";
    header += "# kormivex.cfg: ";
    if (!settingsBytes) {
        header += "missing";
    } else {
        static const char kHex[] = "0123456789abcdef";
        // Unsigned, so a byte from 0x80 up still gives two indices within the 16 digits; 0x1a is
        // written 1a.
        for (unsigned char byte : *settingsBytes) {
            header += kHex[byte >> 4];
            header += kHex[byte & 15];
        }
    }
    header += "\n";
    std::lock_guard lock(mutex_);
    WriteLocked(header);
}

void KeyRecorder::WriteLocked(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
}

std::string KeyScriptWaits(uint64_t looks) {
    std::string waits;
    // 5000000000 looks become "wait 4294967295 wait 705032705", as ParseKeyScript refuses a larger
    // single count.
    for (uint64_t part; looks > 0; looks -= part) {
        part = std::min<uint64_t>(looks, UINT32_MAX);
        waits += (waits.empty() ? "wait " : " wait ") + std::to_string(part);
    }
    return waits;
}

std::string KeyRecorder::LineLocked(const std::string& item) {
    std::string line = KeyScriptWaits(idleLooks_);
    idleLooks_ = 0;
    if (!item.empty()) line += (line.empty() ? "" : " ") + item;
    return line.empty() ? line : line + "\n";
}

void KeyRecorder::FoundNoKey() {
    std::lock_guard lock(mutex_);
    ++idleLooks_;
}

// Returning early for the break's word leaves idleLooks_ untouched, so those waits stand before
// "break" on the line BreakTaken writes.
void KeyRecorder::KeyTaken(BiosKey key) {
    // The break's own word is taken only when the break is acted on right after; the break
    // is recorded there instead.
    if (key == kBreakMark) return;
    std::lock_guard lock(mutex_);
    if (ended_) return;
    WriteLocked(LineLocked(KeyScriptToken(key)));
}

void KeyRecorder::BreakTaken() {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    WriteLocked(LineLocked("break"));
}

void KeyRecorder::ProgramEnded(int status, std::optional<BiosKey> leftInBuffer) {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    ended_ = true;
    // A key left waiting is written like a taken one. The break's word is left out: its token
    // would be x0, which ParseKeyScript refuses.
    const bool left = leftInBuffer && *leftInBuffer != kBreakMark;
    WriteLocked(LineLocked(left ? KeyScriptToken(*leftInBuffer) : "") + "# ended with status " +
                std::to_string(status) + "\n");
}

void KeyRecorder::EndAtOnce(std::string_view why) {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    ended_ = true;
    WriteLocked(LineLocked("") + "# " + std::string(why) + "\n");
}
