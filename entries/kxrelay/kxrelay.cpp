// kxrelay: the relay of network play, serving until SIGINT or SIGTERM.

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "entries/kxrelay/relay_command_line.h"

namespace {

std::atomic<bool> stopRequested{false};

void RequestStop(int) { stopRequested.store(true); }

// A connection is an open file: the soft limit (often 1024) is raised as far as the hard one
// lets, up to enough for tens of thousands of connections (the library keeps a table as large).
void RaiseOpenFilesLimit() {
    constexpr rlim_t kEnough = 65536;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kEnough) return;
    limit.rlim_cur = std::min(limit.rlim_max, kEnough);
    setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
    const RelayCommandLine line =
        ParseRelayCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
    switch (line.action) {
        case RelayCommandLine::Action::Help:
            std::fputs(kRelayUsage, stdout);
            return 0;
        case RelayCommandLine::Action::Mistake:
            std::fprintf(stderr, "kxrelay: %s\n%s", line.mistake.c_str(), kRelayUsage);
            return 2;
        case RelayCommandLine::Action::Run:
            break;
    }
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    RaiseOpenFilesLimit();
    return relay::RunRelay(line.options, stopRequested);
}
