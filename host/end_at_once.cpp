#include "host/end_at_once.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kNotAsked = -1;

std::mutex& EndAtOnceGate() {
    static std::mutex gate;
    return gate;
}

std::atomic<int>& AskedStatus() {
    static std::atomic<int> status{kNotAsked};
    return status;
}

}  // namespace

std::unique_lock<std::mutex> HoldOffEndAtOnce() { return std::unique_lock(EndAtOnceGate()); }

// The gate stays locked: the process is about to end.
void EndProcessAtOnce(int status) {
    AskedStatus().store(status);
    EndAtOnceGate().lock();
    std::fflush(nullptr);
    std::_Exit(status);
}

void EndAtOnceIfAsked() {
    const int status = AskedStatus().load();
    if (status != kNotAsked) EndProcessAtOnce(status);
}
