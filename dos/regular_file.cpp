#include "dos/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos/dos.h"
#include "dos/dos_errors.h"
#include "dos/file_lock.h"

namespace {

// Gives the file's bytes to `take` until it returns false or the file ends. False when the file
// cannot be opened or is no regular file; the errno of a failed read in `readError`, else 0.
bool ReadBlocks(const char* name, const std::function<bool(std::span<const uint8_t>)>& take,
                int& readError) {
    readError = 0;
    // Without blocking, so that a FIFO with no writer cannot hold the open; without becoming
    // the controlling terminal, should the name be one.
    int fd;
    do fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    // A save that rewrites the file in place has it to itself until it is whole again.
    WaitForFileLock(fd, FileLockKind::Reading);

    uint8_t buffer[4096];
    for (;;) {
        ssize_t n;
        do n = read(fd, buffer, sizeof buffer);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            readError = errno;
            break;
        }
        if (n == 0 || !take({buffer, static_cast<size_t>(n)})) break;
    }
    close(fd);
    return true;
}

}  // namespace

bool ReadRegularFile(const char* name, Dos& dos, std::string_view where,
                     const std::function<bool(std::span<const uint8_t>)>& take) {
    int readError;
    if (!ReadBlocks(name, take, readError)) return false;
    if (readError) dos.RunError(DosErrorFromErrno(readError, false), where);
    return true;
}

Expected<bool> ReadRegularFileOutside(const char* name,
                                      const std::function<bool(std::span<const uint8_t>)>& take) {
    int readError;
    if (!ReadBlocks(name, take, readError)) return false;
    if (readError) return Failure{std::strerror(readError)};
    return true;
}
