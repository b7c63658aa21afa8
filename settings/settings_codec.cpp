/*
 * Turns Settings into file bytes and back. The decoder is a state machine that keeps its step
 * between Feed calls, so a piece may end anywhere, even between a CR and its LF. Finish works on a
 * copy, so it may be called at any point without disturbing the decoding.
 */
#include "settings/settings_codec.h"

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kEndOfText = 26;
constexpr int kKeyCount = 16;

uint8_t& KeyInFileOrder(Settings& settings, int index) {
    // Index 5 is player 2's Right: 1 + 5 / 4 = 2 and Up + 5 % 4 = 2.
    return settings.keys[1 + index / 4][Up + index % 4];
}

}  // namespace

std::string EncodeSettings(const Settings& settings) {
    std::string bytes = settings.modeName + "\r\n";
    for (int player = 1; player <= 4; ++player)
        for (int direction = Up; direction <= Left; ++direction) {
            bytes += static_cast<char>(settings.keys[player][direction]);
            bytes += "\r\n";
        }
    return bytes;
}

bool SettingsDecoder::Feed(std::span<const uint8_t> bytes) {
    // Each step either takes the byte (++i) or leaves it for the next step to look at.
    size_t i = 0;
    for (; i < bytes.size() && step_ != Step::Done;) {
        const uint8_t b = bytes[i];
        switch (step_) {
            case Step::ModeText:
                // Neither byte is taken here: SkipLine needs the 13 to find the line's end, and
                // the 26 to stop in front of it.
                if (b == kCr || b == kEndOfText) {
                    step_ = Step::SkipLine;
                    break;
                }
                settings_.modeName += static_cast<char>(b);
                ++i;
                if (settings_.modeName.size() == Settings::kModeNameMax) step_ = Step::SkipLine;
                break;
            case Step::SkipLine:
                if (b == kEndOfText) {
                    step_ = Step::Key;
                    break;
                }
                ++i;
                if (b == kCr) step_ = Step::LineFeedAfterCr;
                break;
            case Step::LineFeedAfterCr:
                if (b == kLf) ++i;
                step_ = Step::Key;
                break;
            case Step::Key:
                KeyInFileOrder(settings_, keysTaken_++) = b;
                ++i;
                // The last key completes the record at once, so the CR LF after it is neither
                // taken nor counted.
                step_ = keysTaken_ == kKeyCount ? Step::Done : Step::SkipLine;
                break;
            case Step::Done:
                break;
        }
    }
    taken_ += i;
    return step_ != Step::Done;
}

Settings SettingsDecoder::Finish() const {
    Settings settings = settings_;
    for (int k = keysTaken_; k < kKeyCount; ++k) KeyInFileOrder(settings, k) = kEndOfText;
    return settings;
}
