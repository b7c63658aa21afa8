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

// The program's own status, once it has ended; an end at once then keeps it.
std::atomic<int>& EndedStatus() {
    static std::atomic<int> status{kNotAsked};
    return status;
}

}  // namespace

void ProgramEndedWith(int status) { EndedStatus().store(status); }

std::unique_lock<std::mutex> HoldOffEndAtOnce() { return std::unique_lock(EndAtOnceGate()); }

// The gate stays locked: the process is about to end.
void EndProcessAtOnce(int status) {
    if (const int ended = EndedStatus().load(); ended != kNotAsked) status = ended;
    AskedStatus().store(status);
    EndAtOnceGate().lock();
    std::fflush(nullptr);
    std::_Exit(status);
}

void EndAtOnceIfAsked() {
    const int status = AskedStatus().load();
    if (status != kNotAsked) EndProcessAtOnce(status);
}
