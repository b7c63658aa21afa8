/*
 * Turns the events of a running program's keyboard into lines of a key script and writes each line
 * straight to a file descriptor. The public hooks take the mutex and pass the event to looks_,
 * which counts empty looks and calls back into NoKeys, Key, Break and Ended; these run with the
 * lock already held and must not take it again. NoKeys only stores its text, which the next item's
 * line picks up. Start has to come before the hooks, since a line that comes while no file is open
 * is dropped.
 */
#include "pc/scripts/key_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>

std::string KeyScriptToken(BiosKey key) {
    // A key without a character is told by its scan code: 72 gives up, and one with no name here,
    // such as 59, gives x59, which the script parser reads back as the same key.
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
        // A quote inside quotes would end the quoted text early, so it goes as its code, 39; #
        // goes as 35.
        case '\'':
        case '#':
            return std::to_string(key.ch);
    }
    if (key.ch > 32 && key.ch < 127) return std::string("'") + static_cast<char>(key.ch) + "'";
    return std::to_string(key.ch);
}

std::string KeyScriptBreak(uint32_t check) { return "break@" + std::to_string(check); }

KeyRecorder::KeyRecorder(std::string path, std::string header, std::string_view program)
    : path_(std::move(path)), header_(std::move(header)), program_(program) {}

KeyRecorder::~KeyRecorder() {
    if (fd_ >= 0) close(fd_);
}

namespace {

int OpenForWriting(const std::string& path, int flags) {
    int fd;
    do fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | flags, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

Expected<void> KeyRecorder::Start() {
    std::lock_guard lock(mutex_);
    // Made here, or emptied if it was there (a device, a link to a file not made yet too).
    fd_ = OpenForWriting(path_, O_CREAT | O_EXCL);
    // O_EXCL makes the first open succeed only for a new file, so a file that was there before is
    // never unlinked below.
    const bool made = fd_ >= 0;
    if (!made && errno == EEXIST) fd_ = OpenForWriting(path_, O_CREAT | O_TRUNC);
    if (fd_ < 0) return Failure{std::strerror(errno)};
    WriteLocked(header_);
    // A header that does not fit (a full disk, the file size limit) leaves no file behind.
    if (failed_ && made) unlink(path_.c_str());
    return {};
}

bool KeyRecorder::Failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

void KeyRecorder::WriteLocked(const std::string& text) {
    if (fd_ < 0 || failed_ || text.empty()) return;
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd_, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 sets no errno, so EIO is reported for it.
        const int error = n < 0 ? errno : EIO;
        // What got in of this line goes again, so the file ends with its last whole line.
        if (done > 0 && ftruncate(fd_, static_cast<off_t>(written_)) == 0)
            lseek(fd_, static_cast<off_t>(written_), SEEK_SET);
        failed_ = true;
        std::cerr << program_ << ": cannot write the recording " << path_ << ": "
                  << std::strerror(error) << std::endl;
        return;
    }
    // Counted only once the whole text is in, so that a later failure can cut the file back to
    // this length.
    written_ += text.size();
}

std::string KeyScriptWaits(uint64_t looks) {
    std::string waits;
    for (uint64_t part; looks > 0; looks -= part) {
        // 4294967300 looks become "wait 4294967295 wait 5", since the parser takes no count above
        // UINT32_MAX.
        part = std::min<uint64_t>(looks, UINT32_MAX);
        waits += (waits.empty() ? "wait " : " wait ") + std::to_string(part);
    }
    return waits;
}

std::string KeyRecorder::LineLocked(const std::string& item) {
    std::string line = std::move(waits_);
    // A moved-from string has no promised content, so it is emptied before the next waits.
    waits_.clear();
    if (!item.empty()) line += (line.empty() ? "" : " ") + item;
    return line.empty() ? line : line + "\n";
}

void KeyRecorder::NoKeys(uint64_t looks) { waits_ = KeyScriptWaits(looks); }

void KeyRecorder::Key(BiosKey key) { WriteLocked(LineLocked(KeyScriptToken(key))); }

void KeyRecorder::Break(uint32_t check) { WriteLocked(LineLocked(KeyScriptBreak(check))); }

void KeyRecorder::Ended(int status, std::optional<BiosKey> left) {
    WriteLocked(LineLocked(left ? KeyScriptToken(*left) : "") + "# ended with status " +
                std::to_string(status) + "\n");
}

// Needs no check of ended_: looks counted after the end are never flushed.
void KeyRecorder::FoundNoKey() {
    std::lock_guard lock(mutex_);
    looks_.FoundNoKey();
}

void KeyRecorder::KeyTaken(BiosKey key) {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    looks_.KeyTaken(key);
}

void KeyRecorder::BreakTaken(uint32_t check) {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    looks_.BreakTaken(check);
}

void KeyRecorder::ProgramEnded(int status, std::optional<BiosKey> leftInBuffer,
                               uint64_t /*screenDigest*/) {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    // Set under the lock, so of this and EndAtOnce the first to come writes the closing line and
    // the other does nothing.
    ended_ = true;
    looks_.ProgramEnded(status, leftInBuffer);
}

void KeyRecorder::EndAtOnce(std::string_view why) {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    ended_ = true;
    // The flush fills waits_ through NoKeys, so it must come before LineLocked, or the last looks
    // would be lost.
    looks_.FlushNoKeys();
    WriteLocked(LineLocked("") + "# " + std::string(why) + " here\n");
}
