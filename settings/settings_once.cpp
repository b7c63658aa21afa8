/*
 * Reads the settings file once through a SettingsDecoder, keeping its first bytes beside the
 * decoded record, and turns the result into what a network host sends. Each block is cut to the
 * room left under `readMax`, decoded, then copied as far as the kept limit allows. ForHost works
 * from that result alone and reads nothing again.
 */
#include "settings/settings_once.h"

#include <algorithm>
#include <cstddef>

#include "dos/regular_file.h"
#include "settings/settings_codec.h"

SettingsOnce ReadSettingsOnce(size_t readMax) {
    SettingsDecoder decoder;
    std::string first;  // the file's first bytes, as many as are kept
    size_t read = 0;
    bool more = true;
    const Expected<bool> readable =
        ReadRegularFileOutside(kSettingsFileName, [&](std::span<const uint8_t> block) {
            const std::span<const uint8_t> part =
                block.first(std::min(block.size(), readMax - read));
            more = decoder.Feed(part);
            const size_t kept = std::min(part.size(), kSettingsShownMax - first.size());
            first.append(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(kept));
            read += part.size();
            // Stopping at `readMax` also keeps `readMax - read` above from wrapping round.
            return more && read < readMax;
        });
    SettingsOnce once;
    if (!readable) {
        once.readError = readable.error();
        return once;
    }
    if (!*readable) return once;
    once.settings = decoder.Finish();
    once.bytesRead = read;
    // A record completed exactly at the bound is not cut.
    once.readCut = more && read == readMax;
    // No more than was read is taken, so the resize only drops bytes past the record's end.
    if (decoder.BytesTaken() <= kSettingsShownMax) {
        first.resize(decoder.BytesTaken());
        once.bytes = std::move(first);
    }
    return once;
}

Expected<HostedSettings> SettingsOnce::ForHost(size_t maxBytes) const {
    const std::string name = kSettingsFileName;
    if (readError) return Failure{"cannot read " + name + ": " + *readError};
    if (!settings) return HostedSettings{};
    if (readCut || !bytes || bytes->size() > maxBytes)
        return Failure{name + " is longer than a settings file (" + std::to_string(maxBytes) +
                       " bytes)"};
    return HostedSettings{std::vector<uint8_t>(bytes->begin(), bytes->end()), settings->keys};
}
