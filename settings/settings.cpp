#include "settings/settings.h"

#include "platform/file_replacing.h"
#include "platform/regular_file.h"
#include "settings/settings_codec.h"

bool LoadSettings(Settings& settings, Dos& dos) {
    SettingsDecoder decoder;
    if (!ReadRegularFile(kSettingsFileName, dos, "reading kormivex.cfg",
                         [&](std::span<const uint8_t> bytes) { return decoder.Feed(bytes); }))
        return false;
    settings = decoder.Finish();
    return true;
}

void SaveSettings(const Settings& settings, Dos& dos) {
    ReplaceFile(kSettingsFileName, EncodeSettings(settings), dos, "writing kormivex.cfg");
}
