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
        auto settings = HostsSettings();
        if (!settings)
            options.fault = "This game cannot be hosted: " + settings.error() + ".";
        else
            options.settings = std::move(*settings);
        options.keys = KeysOf(options.settings);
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

// The keys the game pads press: the settings file's, as the game reads them (the shipped ones
// when it has none, or one that cannot be read).
SteeringKeys PadKeys() {
    auto settings = HostsSettings();
    return KeysOf(settings ? *settings : std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
    RunInPage(ProgramOnMachine(KormivexMain), NetworkOf(argc, argv), PadKeys());
}
