// kormivex in the web page; with the page's arguments (page_contract.h), a network game's host
// or follower.
#include <string_view>

#include "dos/program.h"
#include "entries/hosts_settings.h"
#include "game/game.h"
#include "machines/page/run_in_page.h"
#include "settings/settings.h"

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
    // pads and a host's remote players press its keys (the shipped ones when it has none, or
    // one that cannot be read).
    const auto settings = HostsSettings();
    const SteeringKeys keys = KeysOf(settings ? *settings : std::nullopt);
    if (network.role == PageNetworkOptions::Role::Host) {
        if (!settings)
            network.fault = "This game cannot be hosted: " + settings.error() + ".";
        else
            network.settings = *settings;
        network.keys = keys;
    }
    RunInPage(ProgramOnMachine(KormivexMain), std::move(network), keys);
}
