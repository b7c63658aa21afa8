// A peer's pings: one every 2 s carrying the last round trip, measured only from the Pong that
// answers the last Ping, never from a keep-alive's or a stale one's.

#include <gtest/gtest.h>

#include "net/ping_clock.h"

namespace {

using namespace std::chrono_literals;
using net::PingClock;

const PingClock::TimePoint kStart{100s};

TEST(PingClock, PingsAtOnceThenEveryTwoSecondsCarryingTheLastRoundTrip) {
    PingClock clock;
    const auto first = clock.Due(kStart);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->lagMs, net::kLagUnknownMs);
    EXPECT_FALSE(clock.Due(kStart + 1999ms));
    clock.Answered(net::Pong{first->nonce}, kStart + 45ms);
    EXPECT_EQ(clock.RoundTripMs(), 45);
    const auto second = clock.Due(kStart + 2s);
    ASSERT_TRUE(second);
    EXPECT_NE(second->nonce, first->nonce);
    EXPECT_EQ(second->lagMs, 45);
    clock.Answered(net::Pong{second->nonce}, kStart + 2s + 60ms);
    EXPECT_EQ(clock.RoundTripMs(), 60);
    // The second Pong of one Ping measures nothing more.
    clock.Answered(net::Pong{second->nonce}, kStart + 3s);
    EXPECT_EQ(clock.RoundTripMs(), 60);
}

TEST(PingClock, OnlyTheLastPingsPongMeasures) {
    struct Case {
        const char* what;
        uint32_t nonce;  // of the Pong, given the last Ping's
    };
    PingClock clock;
    const auto stale = clock.Due(kStart);
    const auto last = clock.Due(kStart + 2s);
    ASSERT_TRUE(stale && last);
    const Case cases[] = {
        {"a stale ping's pong", stale->nonce},
        {"a keep-alive's first pong", 1},
        {"another keep-alive's", 2},
        {"nonce 0", 0},
    };
    for (const Case& c : cases) {
        clock.Answered(net::Pong{c.nonce}, kStart + 2s + 10ms);
        EXPECT_FALSE(clock.RoundTripMs()) << c.what;
    }
    clock.Answered(net::Pong{last->nonce}, kStart + 2s + 30ms);
    EXPECT_EQ(clock.RoundTripMs(), 30);
}

TEST(PingClock, ARoundTripOfTheWiresTopOrMoreIsUnknown) {
    PingClock clock;
    const auto ping = clock.Due(kStart);
    clock.Answered(net::Pong{ping->nonce}, kStart + 70s);
    EXPECT_FALSE(clock.RoundTripMs());
    EXPECT_EQ(clock.Due(kStart + 70s)->lagMs, net::kLagUnknownMs);
}

}  // namespace
