/*
 * Blocks the stop signals in the calling thread, whose mask the threads it starts inherit, and
 * leaves a detached thread waiting in sigwait to end the process with the name of the one it took.
 */
#include "host/process_signals.h"

#include <pthread.h>
#include <signal.h>

#include <mutex>
#include <string>
#include <thread>

#include "host/end_at_once.h"

namespace {

constexpr int kStoppedStatus = 255;

const char* StopSignalName(int stop) {
    switch (stop) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        default:
            return "SIGHUP";
    }
}

void TakeStopSignals() {
    signal(SIGXFSZ, SIG_IGN);
    sigset_t stops;
    sigemptyset(&stops);
    bool any = false;
    for (int stop : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction now;
        if (sigaction(stop, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
        sigaddset(&stops, stop);
        any = true;
    }
    // With all three ignored from the start there is nothing to wait for, and the thread would sit
    // in sigwait for good.
    if (!any) return;
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::thread([stops] {
        int taken;
        while (sigwait(&stops, &taken) != 0) {
        }
        EndProcessAtOnce(kStoppedStatus, std::string(StopSignalName(taken)) + " came");
    }).detach();
}

}  // namespace

void TakeProcessSignals() {
    static std::once_flag once;
    std::call_once(once, TakeStopSignals);
}
