#pragma once
// The wall clock a real-time machine keeps its modelled processor to: the host's steady clock,
// or a test's stand-in.

#include <cstdint>

class WallClock {
  public:
    virtual ~WallClock() = default;
    // Nanoseconds since a fixed moment of the clock's own.
    virtual int64_t NowNs() = 0;
    // Sleeps until NowNs() reaches `untilNs`.
    virtual void SleepUntil(int64_t untilNs) = 0;
};

// The host's steady clock; it holds no state, so one serves every machine.
class SteadyWallClock final : public WallClock {
  public:
    static SteadyWallClock& Instance();

    int64_t NowNs() override;
    void SleepUntil(int64_t untilNs) override;
};
