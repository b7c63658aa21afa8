// What a network game's follower's own keys and pads push for its player: the keys at the
// places of the arrows, of W A S D on a US keyboard and of Space, whatever the layout prints on
// them; its pads press the arrows and Space.

#include <gtest/gtest.h>

#include <optional>

#include "netplay/follower_keys.h"

namespace {

// The keys a player of each layout presses, by what the layout prints on them and where they
// are (the HID usage, named by the US layout's key there).
TEST(FollowerKeys, SteerByTheKeysPlacesOnQwertyQwertzAndAzerty) {
    struct Case {
        const char* layout;
        char printed;
        HidUsage place;
        std::optional<net::Message> push;
    };
    const std::optional<net::Message> kNone;
    const Case cases[] = {
        // The four steering keys where a US keyboard has W A S D, and Space.
        {"QWERTY", 'w', HidUsage::KeyW, net::Steer{1}},
        {"QWERTY", 'd', HidUsage::KeyD, net::Steer{2}},
        {"QWERTY", 's', HidUsage::KeyS, net::Steer{3}},
        {"QWERTY", 'a', HidUsage::KeyA, net::Steer{4}},
        {"QWERTY", ' ', HidUsage::Space, net::Space{}},
        {"QWERTZ", 'w', HidUsage::KeyW, net::Steer{1}},
        {"QWERTZ", 'd', HidUsage::KeyD, net::Steer{2}},
        {"QWERTZ", 's', HidUsage::KeyS, net::Steer{3}},
        {"QWERTZ", 'a', HidUsage::KeyA, net::Steer{4}},
        {"QWERTZ", ' ', HidUsage::Space, net::Space{}},
        {"AZERTY", 'z', HidUsage::KeyW, net::Steer{1}},
        {"AZERTY", 'd', HidUsage::KeyD, net::Steer{2}},
        {"AZERTY", 's', HidUsage::KeyS, net::Steer{3}},
        {"AZERTY", 'q', HidUsage::KeyA, net::Steer{4}},
        {"AZERTY", ' ', HidUsage::Space, net::Space{}},
        // A layout's W, A, Z or Q at another place steers nothing.
        {"QWERTY", 'z', HidUsage::KeyZ, kNone},
        {"QWERTY", 'q', HidUsage::KeyQ, kNone},
        {"QWERTZ", 'z', HidUsage::KeyY, kNone},
        {"QWERTZ", 'y', HidUsage::KeyZ, kNone},
        {"AZERTY", 'w', HidUsage::KeyZ, kNone},
        {"AZERTY", 'a', HidUsage::KeyQ, kNone},
        {"AZERTY", 'm', HidUsage::Semicolon, kNone},
        // Nor does any other key of any layout.
        {"any", 'i', HidUsage::KeyI, kNone},
        {"any", '8', HidUsage::Numpad8, kNone},
        {"any", '\r', HidUsage::Enter, kNone},
        {"any", 0, HidUsage::Pause, kNone},
        {"any", 0, HidUsage::ControlLeft, kNone},
        {"any", 0, HidUsage::None, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " '" << c.printed << "'");
        EXPECT_EQ(FollowerPush(c.place), c.push);
    }
}

TEST(FollowerKeys, TheArrowsSteerOnEveryLayout) {
    EXPECT_EQ(FollowerPush(HidUsage::ArrowUp), net::Message(net::Steer{1}));
    EXPECT_EQ(FollowerPush(HidUsage::ArrowRight), net::Message(net::Steer{2}));
    EXPECT_EQ(FollowerPush(HidUsage::ArrowDown), net::Message(net::Steer{3}));
    EXPECT_EQ(FollowerPush(HidUsage::ArrowLeft), net::Message(net::Steer{4}));
}

// A pad's push of a direction presses the key that steers that way; A and Start, Space.
TEST(FollowerKeys, APadsPushesSteerAsTheyPoint) {
    EXPECT_EQ(FollowerPush(kFollowerPadKeys[0]), net::Message(net::Space{}));
    for (int direction = 1; direction <= 4; ++direction)
        EXPECT_EQ(FollowerPush(kFollowerPadKeys[static_cast<size_t>(direction)]),
                  net::Message(net::Steer{static_cast<uint8_t>(direction)}))
            << "direction " << direction;
}

}  // namespace
