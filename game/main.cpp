// kormivex in its window; the game controllers steer with the keys of its settings file.
#include <optional>
#include <span>
#include <string>

#include "game/game.h"
#include "platform/sdl/window_entry.h"
#include "settings/settings_codec.h"

namespace {

// The keys as the game reads them from the same bytes, so the window's machine learns them
// without the game telling it anything.
std::optional<SteeringKeys> SettingsKeys(const std::optional<std::string>& bytes) {
    if (!bytes) return std::nullopt;
    SettingsDecoder decoder;
    decoder.Feed(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
    return decoder.Finish().keys;
}

}  // namespace

int main(int argc, char** argv) {
    return RunWindowEntry({"kormivex", KormivexMain, kSettingsFileName, SettingsKeys}, argc, argv);
}
