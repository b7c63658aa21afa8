/*
 * Keeps a modelled time in step with a wall clock. Both count from an origin, which moves when the
 * two drift too far apart or the model is catching up; each sync then sets the next check and look
 * limit.
 */
#include "pc/clock/modelled_processor.h"

#include <algorithm>

#include "pc/clock/bios_clock.h"

ModelledProcessor::ModelledProcessor(WallClock& wall) : wall_(wall), originNs_(wall.NowNs()) {}

int64_t ModelledProcessor::WallNs() { return wall_.NowNs() - originNs_; }

TimeOfDay ModelledProcessor::Clock() {
    const TimeOfDay now = TicksToTimeOfDay(TicksAt(static_cast<uint64_t>(modelNs_ / 1000)));
    Spend(kClockReadingNs);
    return now;
}

void ModelledProcessor::KeepToWall(int64_t leadNs) {
    int64_t wallNs = WallNs();
    // Lag beyond the maximum is forgotten by moving the origin later, so the model never has more
    // than that to make up.
    if (wallNs - modelNs_ > kMaxLagNs) {
        originNs_ += wallNs - modelNs_ - kMaxLagNs;
        wallNs = modelNs_ + kMaxLagNs;
    }
    if (modelNs_ - wallNs > leadNs) {
        if (catchingUp_) {
            originNs_ -= modelNs_ - wallNs;
            wallNs = modelNs_;
        } else {
            wallNs = modelNs_ + leadNs;
            wall_.SleepUntil(originNs_ + wallNs);
        }
    }
    Checked(wallNs);
}

void ModelledProcessor::Checked(int64_t wallNs) {
    nextCheckNs_ = modelNs_ + kSliceNs;
    lookLimitNs_ = wallNs + kLookLeadNs;
}

void ModelledProcessor::Delay(uint16_t ms) {
    modelNs_ = std::max(modelNs_, WallNs()) + ms * int64_t{1'000'000};
    // Catching up, the origin moves back until the wall has reached the model, so the loop below
    // need not sleep.
    if (catchingUp_) originNs_ = std::min(originNs_, wall_.NowNs() - modelNs_);
    while (WallNs() < modelNs_) wall_.SleepUntil(originNs_ + modelNs_);
    Checked(modelNs_);
}

void ModelledProcessor::Waited() {
    const int64_t wallNs = WallNs();
    modelNs_ = std::max(modelNs_, wallNs);
    Checked(wallNs);
}
