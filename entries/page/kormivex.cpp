// kormivex in the web page; with the page's arguments (page_contract.h), a network game's host
// or follower.
#include <optional>
#include <string_view>

#include "dos/program.h"
#include "game/game.h"
#include "machines/page/run_in_page.h"
#include "net/messages.h"
#include "settings/settings.h"
#include "settings/settings_once.h"

namespace {

PageNetworkOptions NetworkOf(int argc, char** argv) {
    PageNetworkOptions options;
    const std::string_view role = argc > 1 ? argv[1] : "";
    if (role == "host") {
        options.role = PageNetworkOptions::Role::Host;
    } else if (role == "join" && argc > 3) {
        options.role = PageNetworkOptions::Role::Follower;
        options.code = argv[2];
        const std::string_view player = argv[3];
        if (player.size() == 1 && player[0] >= '2' && player[0] <= '4')
            options.player = static_cast<uint8_t>(player[0] - '0');
        options.settingsFileName = kSettingsFileName;
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    PageNetworkOptions network = NetworkOf(argc, argv);
    // A follower plays the host's settings and never reads its own; its pads steer its seat.
    if (network.role == PageNetworkOptions::Role::Follower) {
        RunInPage(ProgramOnMachine(KormivexMain), std::move(network));
        return 0;
    }
    // The settings file the game reads, read once: a host's stream carries it, and the game
    // pads and a host's remote players press its keys (none without a file the game reads).
    const SettingsOnce settings = ReadSettingsOnce();
    if (network.role == PageNetworkOptions::Role::Host) {
        Expected<HostedSettings> hosted = settings.ForHost(net::kMaxSettingsBytes);
        if (!hosted) {
            network.fault = "This game cannot be hosted: " + hosted.error() + ".";
        } else {
            network.settings = std::move(hosted->bytes);
            network.keys = hosted->keys;
        }
    }
    std::optional<SteeringKeys> padKeys;
    if (settings.settings) padKeys = settings.settings->keys;
    RunInPage(ProgramOnMachine(KormivexMain), std::move(network), padKeys);
}
