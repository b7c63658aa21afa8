// kxrelay: the relay of network play, serving until SIGINT or SIGTERM.

#include <csignal>
#include <cstdio>

#include "entries/kxrelay/relay_command_line.h"

namespace {

std::atomic<bool> stopRequested{false};

void RequestStop(int) { stopRequested.store(true); }

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = ParseRelayCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (std::holds_alternative<RelayHelp>(parsed)) {
        std::fputs(kRelayUsage, stdout);
        return 0;
    }
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "kxrelay: %s\n%s", error->c_str(), kRelayUsage);
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return relay::RunRelay(std::get<relay::RelayOptions>(parsed), stopRequested);
}
