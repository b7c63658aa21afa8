/*
 * Feeds the file to the settings decoder block by block until it needs no more, the file ends or
 * the bound is reached, and keeps a bounded copy of the first bytes beside it.
 */
#include "entries/window/settings_once.h"

#include <algorithm>
#include <cstddef>

#include "dos/regular_file.h"
#include "settings/settings_codec.h"

SettingsOnce ReadSettingsOnce(const char* name, size_t readMax) {
    SettingsDecoder decoder;
    std::string first;  // the file's first bytes, as many as a header shows
    size_t read = 0;
    bool more = true;
    const bool readable = ReadRegularFileOutside(name, [&](std::span<const uint8_t> block) {
        // Cut to what is left, so `read` never passes readMax and the subtraction cannot wrap.
        const std::span<const uint8_t> part = block.first(std::min(block.size(), readMax - read));
        more = decoder.Feed(part);
        const size_t kept = std::min(part.size(), kSettingsShownMax - first.size());
        first.append(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(kept));
        read += part.size();
        return more && read < readMax;
    });
    SettingsOnce once;
    if (!readable) return once;
    once.settings = decoder.Finish();
    once.bytesRead = read;
    // A decoder that was done exactly at the bound is not counted as cut.
    once.readCut = more && read == readMax;
    if (decoder.BytesTaken() <= kSettingsShownMax) {
        // Drops the bytes of the last block past where the decoder stopped.
        first.resize(decoder.BytesTaken());
        once.bytes = std::move(first);
    }
    return once;
}
