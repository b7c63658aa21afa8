#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/dos_errors.h"

bool ReadRegularFile(const char* name, Dos& dos, std::string_view where,
                     const std::function<bool(std::span<const uint8_t>)>& take) {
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

    uint8_t buffer[4096];
    for (;;) {
        ssize_t n;
        do n = read(fd, buffer, sizeof buffer);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            const int error = errno;
            close(fd);
            dos.RunError(DosErrorFromErrno(error, false), where);
        }
        if (n == 0 || !take({buffer, static_cast<size_t>(n)})) break;
    }
    close(fd);
    return true;
}
