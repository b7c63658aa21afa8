#include "platform/end_at_once.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::mutex& EndAtOnceGate() {
    static std::mutex gate;
    return gate;
}

}  // namespace

std::unique_lock<std::mutex> HoldOffEndAtOnce() { return std::unique_lock(EndAtOnceGate()); }

// The gate stays locked: the process is about to end.
void WaitToEndAtOnce() { EndAtOnceGate().lock(); }

void EndProcessAtOnce(int status) {
    WaitToEndAtOnce();
    std::fflush(nullptr);
    std::_Exit(status);
}
