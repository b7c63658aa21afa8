#include "platform/end_at_once.h"

namespace {

std::mutex& EndAtOnceGate() {
    static std::mutex gate;
    return gate;
}

}  // namespace

std::unique_lock<std::mutex> HoldOffEndAtOnce() { return std::unique_lock(EndAtOnceGate()); }

// The gate stays locked: the process is about to end.
void WaitToEndAtOnce() { EndAtOnceGate().lock(); }
