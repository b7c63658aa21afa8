// The settings codec on any file contents: it reads nothing out of bounds, the record does
// not depend on how the bytes come in pieces, and what it decoded encodes as n + 50 bytes
// that decode again as the same record.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "settings/settings_codec.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool SameRecord(const Settings& a, const Settings& b) {
    return a.modeName == b.modeName && a.keys == b.keys;
}

Settings Decode(std::span<const uint8_t> bytes) {
    SettingsDecoder decoder;
    decoder.Feed(bytes);
    return decoder.Finish();
}

// The same bytes in pieces of `piece` bytes, as a file read a block at a time gives them.
Settings DecodeInPieces(std::span<const uint8_t> bytes, size_t piece) {
    SettingsDecoder decoder;
    for (size_t at = 0; at < bytes.size(); at += piece)
        if (!decoder.Feed(bytes.subspan(at, std::min(piece, bytes.size() - at)))) break;
    return decoder.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const Settings loaded = Decode(bytes);
    fuzz::Check(loaded.modeName.size() <= Settings::kModeNameMax, "the mode text is 0..255 bytes");
    fuzz::Check(loaded.modeName.find_first_of("\r\x1a") == std::string::npos,
                "the mode text ends before a CR or an end-of-text byte");
    // The piece size from the input itself, so the fuzzer explores the boundaries too.
    const size_t piece = size == 0 ? 1 : 1 + data[0] % 7;
    fuzz::Check(SameRecord(loaded, DecodeInPieces(bytes, piece)),
                "the record does not depend on the pieces the bytes come in");

    const std::string saved = EncodeSettings(loaded);
    fuzz::Check(saved.size() == loaded.modeName.size() + 50, "a saved file has n + 50 bytes");
    const Settings again = Decode({reinterpret_cast<const uint8_t*>(saved.data()), saved.size()});
    fuzz::Check(SameRecord(loaded, again), "saving and loading again gives the same record");
    return 0;
}
