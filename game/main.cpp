// kormivex in its window; the game controllers steer with the keys of its settings file.
#include <optional>
#include <sstream>

#include "game/game.h"
#include "platform/headless/headless_machine.h"
#include "platform/sdl/window_entry.h"

namespace {

// The settings file read as the game will read it, on a machine of its own that nothing sees:
// the window's machine learns the keys without the game telling it anything.
std::optional<SteeringKeys> SettingsKeys() {
    HeadlessMachine unseen({});
    std::ostringstream unshown;
    Dos dos(unseen, unshown);
    Settings settings;
    try {
        if (LoadSettings(settings, dos)) return settings.keys;
    } catch (const ProgramEnd&) {
        // A file that cannot be read: the game reports it when it reads the file itself.
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    return RunWindowEntry({"kormivex", KormivexMain, kSettingsFileName, SettingsKeys()}, argc,
                          argv);
}
