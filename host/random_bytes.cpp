#include "host/random_bytes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

Expected<void> FillRandom(std::span<uint8_t> bytes) {
    // getentropy gives at most 256 bytes a call: the kernel's getrandom, or in the page the
    // browser's crypto.getRandomValues.
    constexpr size_t kMaxCall = 256;
    for (size_t done = 0; done < bytes.size();) {
        const size_t count = std::min(kMaxCall, bytes.size() - done);
        if (getentropy(bytes.data() + done, count) != 0) return Failure{std::strerror(errno)};
        done += count;
    }
    return {};
}
