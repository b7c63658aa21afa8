/*
 * Reads the settings file whole into memory, with a size limit, and turns such bytes into steering
 * keys. No file is a valid outcome, an empty optional inside a successful result, while a folder
 * of that name, a read error or too long a file is a Failure.
 */
#include "entries/hosts_settings.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "net/messages.h"
#include "settings/settings.h"
#include "settings/settings_codec.h"

Expected<std::optional<std::vector<uint8_t>>> HostsSettings() {
    std::error_code error;
    if (!std::filesystem::exists(kSettingsFileName, error))
        return std::optional<std::vector<uint8_t>>();
    if (!std::filesystem::is_regular_file(kSettingsFileName, error))
        return Failure{std::string(kSettingsFileName) + " is not a regular file"};
    std::ifstream in(kSettingsFileName, std::ios::binary);
    std::vector<uint8_t> bytes;
    char byte;
    // Reads at most one byte past the limit: that extra byte is enough to prove the file too long,
    // however big it is.
    while (bytes.size() <= net::kMaxSettingsBytes && in.get(byte))
        bytes.push_back(static_cast<uint8_t>(byte));
    // Reaching the end of the file also makes the stream false, so eof tells that normal end from
    // a real read error.
    if (!in && !in.eof()) return Failure{"cannot read " + std::string(kSettingsFileName)};
    if (bytes.size() > net::kMaxSettingsBytes)
        return Failure{std::string(kSettingsFileName) + " is longer than a settings file (" +
                       std::to_string(net::kMaxSettingsBytes) + " bytes)"};
    return std::optional<std::vector<uint8_t>>(std::move(bytes));
}

SteeringKeys KeysOf(const std::optional<std::vector<uint8_t>>& settings) {
    SettingsDecoder decoder;
    // With no settings the decoder is finished without being fed, and its result supplies the
    // keys.
    if (settings) decoder.Feed(*settings);
    return decoder.Finish().keys;
}
