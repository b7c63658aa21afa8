// What a network game's follower's own keys and pads send to the host: its arrows, w d s a
// (either case) and Space, and nothing for any other key.

#include <gtest/gtest.h>

#include <optional>

#include "netplay/follower_pushes.h"
#include "pc/keyboard/pad_steering.h"

namespace {

TEST(FollowerPushes, ArrowsWdsaAndSpaceSteerAndNothingElseIsSent) {
    struct Case {
        BiosKey key;
        std::optional<net::Message> sent;
    };
    const Case cases[] = {
        {{0, 72}, net::Steer{1}},     {{0, 77}, net::Steer{2}},     {{0, 80}, net::Steer{3}},
        {{0, 75}, net::Steer{4}},     {{'w', 0x11}, net::Steer{1}}, {{'d', 0x20}, net::Steer{2}},
        {{'s', 0x1F}, net::Steer{3}}, {{'a', 0x1E}, net::Steer{4}}, {{'W', 0x11}, net::Steer{1}},
        {{'A', 0x1E}, net::Steer{4}}, {{' ', 0x39}, net::Space{}},  {{'q', 0x10}, std::nullopt},
        {{'8', 0x48}, std::nullopt},  {{13, 0x1C}, std::nullopt},   {{0, 0x48 + 1}, std::nullopt},
        {{0, 0}, std::nullopt},       {{27, 0x01}, std::nullopt},   {{0xE0, 72}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.key.ch} << " " << int{c.key.scan});
        EXPECT_EQ(FollowerPush(c.key), c.sent);
    }
}

// The follower's pads press its arrows, whichever player a pad steers.
TEST(FollowerPushes, APadsPushesAreTheArrowsSteeringThatWay) {
    for (int player = 1; player <= 4; ++player)
        for (int direction = 1; direction <= 4; ++direction) {
            const auto word = PadKeyWord(kFollowerPadKeys[player][direction], direction);
            ASSERT_TRUE(word);
            EXPECT_EQ(FollowerPush(*word),
                      net::Message(net::Steer{static_cast<uint8_t>(direction)}))
                << "player " << player << " direction " << direction;
        }
}

}  // namespace
