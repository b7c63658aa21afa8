#include "platform/file_bytes.h"

#include <cerrno>
#include <cstdio>

std::optional<std::string> ReadFileBytes(const std::string& path, int& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = errno;
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    // stdio's error flag tells a failed read from the end of the file.
    const bool failed = std::ferror(file);
    error = errno;
    std::fclose(file);
    if (failed) return std::nullopt;
    return bytes;
}
