/*
 * Reads a whole key script into a string, or gives the reason why the file cannot be used, closing
 * the descriptor on either way out.
 */
#include "pc/scripts/key_script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

Expected<std::string> ReadKeyScriptFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    // The reason is made into a string before the call, so the close here cannot change the errno
    // it came from.
    auto fail = [&](std::string why) -> Failure {
        if (fd >= 0) close(fd);
        return {std::move(why)};
    };
    if (fd < 0) return fail(std::strerror(errno));
    struct stat info;
    if (fstat(fd, &info) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode))
        return fail("not a regular file or a pipe");
    const std::string tooLarge = "larger than " + std::to_string(kMaxKeyScriptBytes >> 20) + " MiB";
    if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > kMaxKeyScriptBytes)
        return fail(tooLarge);

    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::strerror(errno));
        if (n == 0) break;
        // Checked before each append too, as a pipe has no size to test beforehand and a regular
        // file may grow while it is read.
        if (text.size() + static_cast<size_t>(n) > kMaxKeyScriptBytes) return fail(tooLarge);
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return text;
}
