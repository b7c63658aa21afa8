#include "host/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

void FillRandom(std::span<uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("getrandom failed");
        }
        done += static_cast<size_t>(got);
    }
}
