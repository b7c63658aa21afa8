// What the players of a network game read of its lag in the windows' titles and on the page.

#include <gtest/gtest.h>

#include "netplay/lag_text.h"

namespace {

// An empty optional means the lag is not known, which differs from a lag of 0: that one is shown,
// as "0 ms".
constexpr std::optional<uint16_t> kNone;

TEST(LagText, TheHostsTitleGivesEachRemotePlayersKnownLag) {
    struct Case {
        PlayersLagMs lagsMs;
        const char* title;
    };
    // The place in the list is the player's number, so 45 in the third place, index 2, reads
    // "player 2: 45 ms". Places without a value are skipped, and when none has one the title ends
    // after the room, with no dangling dash.
    const Case cases[] = {
        {{}, "kormivex - room abc"},
        {{kNone, kNone, 45, kNone, kNone}, "kormivex - room abc - player 2: 45 ms"},
        {{kNone, kNone, 45, 60, kNone}, "kormivex - room abc - player 2: 45 ms, player 3: 60 ms"},
        {{kNone, kNone, kNone, kNone, 0}, "kormivex - room abc - player 4: 0 ms"},
        {{kNone, kNone, 65534, kNone, 7},
         "kormivex - room abc - player 2: 65534 ms, player 4: 7 ms"},
    };
    for (const Case& c : cases) EXPECT_EQ(HostsTitle("kormivex", "abc", c.lagsMs), c.title);
}

TEST(LagText, TheFollowersTitleGivesItsRoundTripAndTheOthersLag) {
    struct Case {
        std::optional<uint8_t> seat;
        std::optional<uint16_t> roundTripMs;
        PlayersLagMs lagsMs;
        bool mismatched;
        const char* title;
    };
    // Two seats have a lag here, so the rows below show which one is left out: seat 2 drops the
    // 48, seat 3 drops the 60, and a follower without a seat keeps both.
    const PlayersLagMs lags{kNone, kNone, 48, 60, kNone};
    const Case cases[] = {
        {std::nullopt, kNone, {}, false, "kormivex - following abc"},
        {2, kNone, {}, false, "kormivex - following abc as player 2"},
        {2, 45, {}, false, "kormivex - following abc as player 2 - round trip 45 ms"},
        // Its own seat's lag, as the host measured it, is its round trip already.
        {2, 45, lags, false,
         "kormivex - following abc as player 2 - round trip 45 ms - player 3: 60 ms"},
        {2, kNone, lags, false, "kormivex - following abc as player 2 - player 3: 60 ms"},
        {std::nullopt, 30, lags, false,
         "kormivex - following abc - round trip 30 ms - player 2: 48 ms, player 3: 60 ms"},
        {3, 45, lags, true,
         "kormivex - following abc as player 3 - round trip 45 ms - player 2: 48 ms - NOT THE "
         "HOST'S GAME"},
        {4, kNone, {}, true, "kormivex - following abc as player 4 - NOT THE HOST'S GAME"},
    };
    // A follower without a seat passes 0, which matches none of the players with a lag in these
    // rows, so nobody is left out of the text.
    for (const Case& c : cases)
        EXPECT_EQ(FollowersTitle("kormivex", "abc", c.seat,
                                 FollowersLagText(c.roundTripMs, c.lagsMs, c.seat.value_or(0)),
                                 c.mismatched),
                  c.title);
}

// A host's or a follower's lags, players 2 to 4.
struct FakeLags {
    // RemoteLagsMs takes this unrelated type as it is, so a source of lags needs no common base
    // class, just a matching LagMs.
    std::optional<uint16_t> LagMs(int player) const {
        if (player == 3) return 70;
        if (player == 1) return 1;  // never asked: player 1 is the host's own
        return std::nullopt;
    }
};

TEST(LagText, RemoteLagsAreThoseOfPlayersTwoToFour) {
    // Asking for player 1 as well would put a 1 in the second place, and the comparison would
    // fail.
    EXPECT_EQ(RemoteLagsMs(FakeLags{}), (PlayersLagMs{kNone, kNone, kNone, 70, kNone}));
}

}  // namespace
