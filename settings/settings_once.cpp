#include "settings/settings_once.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>

#include "dos/regular_file.h"
#include "settings/settings_codec.h"

namespace {

using BlockTaker = std::function<bool(std::span<const uint8_t>)>;

// The settings the game reads of what `read` hands over block by block (true when there was a
// file), up to `readMax` bytes.
SettingsOnce ReadOnce(size_t readMax,
                      const std::function<Expected<bool>(const BlockTaker&)>& read) {
    SettingsDecoder decoder;
    std::string first;  // the file's first bytes, as many as are kept
    size_t bytesRead = 0;
    bool more = true;
    // Whether the file goes on past readMax: a file that ends exactly there is read whole.
    bool pastBound = false;
    const Expected<bool> readable = read([&](std::span<const uint8_t> block) {
        if (bytesRead == readMax) {
            pastBound = !block.empty();
            return false;
        }
        const std::span<const uint8_t> part =
            block.first(std::min(block.size(), readMax - bytesRead));
        more = decoder.Feed(part);
        const size_t kept = std::min(part.size(), kSettingsShownMax - first.size());
        first.append(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(kept));
        bytesRead += part.size();
        pastBound = part.size() < block.size();
        return more && !pastBound;
    });
    SettingsOnce once;
    if (!readable) {
        once.readError = readable.error();
        return once;
    }
    if (!*readable) return once;
    once.settings = decoder.Finish();
    once.bytesRead = bytesRead;
    once.readCut = more && pastBound;
    if (decoder.BytesTaken() <= kSettingsShownMax) {
        first.resize(decoder.BytesTaken());
        once.bytes = std::move(first);
    }
    return once;
}

}  // namespace

SettingsOnce ReadSettingsOnce(size_t readMax, const std::string& path) {
    return ReadOnce(readMax, [&path](const BlockTaker& take) {
        return ReadRegularFileOutside(path.c_str(), take);
    });
}

SettingsOnce SettingsOnceOf(std::string_view bytes) {
    return ReadOnce(kSettingsReadMax, [bytes](const BlockTaker& take) -> Expected<bool> {
        take(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        return true;
    });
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
