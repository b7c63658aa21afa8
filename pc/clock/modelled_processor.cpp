#include "pc/clock/modelled_processor.h"

#include <algorithm>

#include "pc/clock/bios_clock.h"

ModelledProcessor::ModelledProcessor(WallClock& wall, Keyboard& keyboard)
    : wall_(wall), keyboard_(keyboard), originNs_(wall.NowNs()) {}

int64_t ModelledProcessor::WallNs() { return wall_.NowNs() - originNs_; }

TimeOfDay ModelledProcessor::Clock() {
    const TimeOfDay now = TicksToTimeOfDay(TicksAt(static_cast<uint64_t>(modelNs_ / 1000)));
    Spend(kClockReadingNs);
    return now;
}

void ModelledProcessor::KeepToWall() {
    const int64_t wallNs = WallNs();
    if (wallNs - modelNs_ > kMaxLagNs) originNs_ += wallNs - modelNs_ - kMaxLagNs;
    if (modelNs_ > wallNs && catchingUp_) {
        originNs_ -= modelNs_ - wallNs;
    } else if (modelNs_ > wallNs) {
        if (keyboard_.HasKey() || keyboard_.BreakPending())
            wall_.SleepUntil(originNs_ + modelNs_);
        else
            wall_.SleepUntilKey(originNs_ + modelNs_, keyboard_);
    }
    nextCheckNs_ = modelNs_ + kSliceNs;
}

void ModelledProcessor::Delay(uint16_t ms) {
    modelNs_ = std::max(modelNs_, WallNs()) + ms * int64_t{1'000'000};
    if (catchingUp_) originNs_ = std::min(originNs_, wall_.NowNs() - modelNs_);
    while (WallNs() < modelNs_) wall_.SleepUntil(originNs_ + modelNs_);
    nextCheckNs_ = modelNs_ + kSliceNs;
}

void ModelledProcessor::Waited() {
    modelNs_ = std::max(modelNs_, WallNs());
    nextCheckNs_ = modelNs_ + kSliceNs;
}
