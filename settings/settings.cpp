/*
 * Joins the settings codec to the DOS file helpers, which do the opening, reading and replacing.
 */
#include "settings/settings.h"

#include "dos/file_replacing.h"
#include "dos/regular_file.h"
#include "settings/settings_codec.h"

bool LoadSettings(Settings& settings, Dos& dos) {
    SettingsDecoder decoder;
    if (!ReadRegularFile(kSettingsFileName, dos, "reading kormivex.cfg",
                         [&](std::span<const uint8_t> bytes) { return decoder.Feed(bytes); }))
        return false;
    // A file that ends early still loads: Finish gives the missing keys 26.
    settings = decoder.Finish();
    return true;
}

void SaveSettings(const Settings& settings, Dos& dos) {
    ReplaceFile(kSettingsFileName, EncodeSettings(settings), dos, "writing kormivex.cfg");
}
