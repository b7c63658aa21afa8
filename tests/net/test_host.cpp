// A network game's host for the followers of the tests, whose End may be changed or held back:
// kormivex on the headless machine in the current folder (on its kormivex.cfg), played from a
// key script, its stream published in a room of its own, so that what a follower of each
// machine shows and tells at its end can be seen (no honest host's End differs from its
// follower's, and a follower's window closes at once at the end of a game broken off).
//
//   kx_test_host RELAY-URL KEYS [status=N] [screen] [hold-end]
//     opens a room and prints "room CODE"; plays the whole game at once, publishing it (the
//     relay keeps the stream for followers that join later), and prints "ended STATUS"; then
//     serves the room until its standard input closes, and leaves it. With status=N the End
//     says status N; with screen its digest is not that of the screen the program ended on;
//     with hold-end the End goes out only once a line comes on standard input (a follower's
//     program waits at its end for it, its last screen shown).

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <variant>

#include "dos/program.h"
#include "game/game.h"
#include "machines/headless/headless_machine.h"
#include "net/relay_url.h"
#include "netplay/network_host.h"
#include "netplay/stream_publisher.h"
#include "pc/scripts/key_script_file.h"
#include "settings/settings_once.h"

namespace {

using namespace std::chrono_literals;

void Say(const std::string& line) { std::cout << line << std::endl; }

enum class Input { None, Line, Closed };

// What came on standard input within `timeout`: a whole line, its end, or nothing yet.
Input Heard(std::chrono::milliseconds timeout) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, static_cast<int>(timeout.count())) <= 0) return Input::None;
    char byte;
    if (read(STDIN_FILENO, &byte, 1) <= 0) return Input::Closed;
    return byte == '\n' ? Input::Line : Input::None;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: kx_test_host RELAY-URL KEYS [status=N] [screen] [hold-end]\n";
        return 2;
    }
    std::optional<uint8_t> endStatus;
    bool otherScreen = false;
    bool holdEnd = false;
    for (int i = 3; i < argc; ++i) {
        const std::string change = argv[i];
        if (change.starts_with("status="))
            endStatus = static_cast<uint8_t>(std::stoi(change.substr(7)));
        else if (change == "screen")
            otherScreen = true;
        else if (change == "hold-end")
            holdEnd = true;
        else
            return std::cerr << "kx_test_host: no such change " << change << "\n", 2;
    }
    const auto relay = ParseRelayUrl(argv[1]);
    Expected<std::string> keys = ReadKeyScriptFile(argv[2]);
    Expected<HostedSettings> settings = ReadSettingsOnce().ForHost(net::kMaxSettingsBytes);
    if (!relay || !keys || !settings) {
        std::cerr << "kx_test_host: no relay URL, key script or settings\n";
        return 2;
    }
    auto opened = NetworkHost::Open(net::EndpointOf(*relay), settings->keys);
    if (!opened) {
        std::cerr << "kx_test_host: " << opened.error() << "\n";
        return 2;
    }
    const std::unique_ptr<NetworkHost> host = std::move(*opened);
    Say("room " + std::string(net::CodeText(host->Code())));

    std::optional<net::End> heldEnd;
    StreamPublisher publisher(std::move(settings->bytes), [&](const net::Message& message) {
        net::Message sent = message;
        if (auto* end = std::get_if<net::End>(&sent)) {
            if (endStatus) end->status = *endStatus;
            if (otherScreen && end->screenDigest) *end->screenDigest ^= 1;
            if (holdEnd) {
                heldEnd = *end;
                return;
            }
        }
        host->Publish(sent);
    });
    HeadlessOptions options;
    options.keys = ParseKeyScript(*keys);
    options.publisher = &publisher;
    HeadlessMachine machine(std::move(options));
    std::ostringstream standardOutput;
    Say("ended " + std::to_string(RunProgram(machine, standardOutput, KormivexMain)));

    Keyboard unused;
    for (Input input; (input = Heard(200ms)) != Input::Closed;) {
        if (input == Input::Line && heldEnd) host->Publish(*std::exchange(heldEnd, std::nullopt));
        host->Serve(unused, 0ms);
    }
    return 0;
}
