#include "settings/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/dos.h"
#include "platform/dos_errors.h"
#include "platform/end_at_once.h"

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kEndOfText = 26;

// Reads the settings file through a buffer, a byte at a time, by the text-file rules the
// original read it with: a line ends at 13 (and one 10 right after it), and 26 ends the text
// as the end of the file does.
class FileReader {
  public:
    FileReader(int fd, Dos& dos) : fd_(fd), dos_(dos) {}

    // The next byte without moving past it; -1 at the end of the file.
    int Peek() {
        if (pos_ == size_) Fill();
        return pos_ < size_ ? buffer_[pos_] : -1;
    }
    void Advance() { ++pos_; }

    // Bytes up to the first 13 or 26, which is left unread; at most 255 of them.
    std::string TakeText() {
        std::string text;
        for (int b; text.size() < Settings::kModeNameMax && (b = Peek()) != -1 && b != kCr &&
                    b != kEndOfText;
             Advance())
            text += static_cast<char>(b);
        return text;
    }

    // The next byte whatever it is; 26 at the end of the file, without moving.
    uint8_t TakeByte() {
        int b = Peek();
        if (b == -1) return kEndOfText;
        Advance();
        return static_cast<uint8_t>(b);
    }

    // Past the next 13 and one 10 right after it; stops in front of a 26 or at the end.
    void SkipLine() {
        for (int b; (b = Peek()) != -1 && b != kEndOfText;) {
            Advance();
            if (b == kCr) {
                if (Peek() == kLf) Advance();
                return;
            }
        }
    }

  private:
    void Fill() {
        ssize_t n;
        do n = read(fd_, buffer_, sizeof buffer_);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            int error = errno;
            close(fd_);
            dos_.RunError(DosErrorFromErrno(error, false), "reading kormivex.cfg");
        }
        pos_ = 0;
        size_ = static_cast<size_t>(n);
    }

    int fd_;
    Dos& dos_;
    uint8_t buffer_[4096];
    size_t pos_ = 0;
    size_t size_ = 0;
};

// Writes all of `bytes`; false with errno set on failure (ENOSPC when the disk took fewer).
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string Encode(const Settings& settings) {
    std::string bytes = settings.modeName + "\r\n";
    for (int player = 1; player <= 4; ++player)
        for (int direction = Up; direction <= Left; ++direction) {
            bytes += static_cast<char>(settings.keys[player][direction]);
            bytes += "\r\n";
        }
    return bytes;
}

// The permission bits a new kormivex.cfg gets: the old file's, or the usual ones for a new
// file under the process's umask.
mode_t FileMode() {
    struct stat old;
    if (stat(kSettingsFileName, &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool LoadSettings(Settings& settings, Dos& dos) {
    int fd;
    do fd = open(kSettingsFileName, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return false;
    }

    FileReader file(fd, dos);
    settings.modeName = file.TakeText();
    file.SkipLine();
    for (int player = 1; player <= 4; ++player)
        for (int direction = Up; direction <= Left; ++direction) {
            settings.keys[player][direction] = file.TakeByte();
            file.SkipLine();
        }
    close(fd);
    return true;
}

void SaveSettings(const Settings& settings, Dos& dos) {
    // From the temporary file's creation until it is renamed into place or removed, an end at
    // once (the window closed) waits, so it cannot leave the temporary file behind.
    auto replacing = HoldOffEndAtOnce();
    std::string tempName = std::string(".") + kSettingsFileName + ".XXXXXX";
    int fd = mkstemp(tempName.data());
    if (fd < 0) dos.RunError(DosErrorFromErrno(errno, true), "writing kormivex.cfg");

    auto fail = [&](int error) {
        if (fd >= 0) close(fd);
        unlink(tempName.c_str());
        dos.RunError(DosErrorFromErrno(error, true), "writing kormivex.cfg");
    };

    if (fchmod(fd, FileMode()) != 0) fail(errno);
    if (!WriteAll(fd, Encode(settings))) fail(errno);
    if (fsync(fd) != 0) fail(errno);
    int closed = close(fd);
    fd = -1;
    if (closed != 0) fail(errno);
    if (rename(tempName.c_str(), kSettingsFileName) != 0) fail(errno);

    // Make the rename itself durable.
    int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}
