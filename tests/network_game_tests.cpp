// A whole kormivex run on the headless machine as a network game's host: a remote pad's push,
// through a real kxrelay on 127.0.0.1, steers its player exactly as the player's own key does
// at the same look, to the pixel.

#include <gtest/gtest.h>

#include "game/game.h"
#include "pc/network_host.h"
#include "tests/support/headless_run.h"
#include "tests/support/relay_process.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Player 1 w d s a, player 2 i l k j, player 3 8 6 5 4, player 4 t h g f.
constexpr std::array<uint8_t, 16> kKeys = {'w', 'd', 's', 'a', 'i', 'l', 'k', 'j',
                                           '8', '6', '5', '4', 't', 'h', 'g', 'f'};

SteeringKeys KeysOfTheSettings() {
    SteeringKeys keys{};
    for (int player = 1; player <= 4; ++player)
        for (int direction = 1; direction <= 4; ++direction)
            keys[player][direction] = kKeys[(player - 1) * 4 + direction - 1];
    return keys;
}

// The first round's picture of a two-player game played by `keyScript`.
std::optional<std::string> FirstRound(const fs::path& snaps, std::string_view keyScript,
                                      HeadlessOptions options = {}) {
    fs::create_directory(snaps);
    options.snapshotDir = snaps.string();
    const HeadlessRun run = RunHeadless(KormivexMain, keyScript, std::move(options));
    EXPECT_EQ(run.status, HeadlessMachine::kScriptSpentStatus);
    return ReadFileBytes(snaps / "round-001.png");
}

TEST(NetworkGame, ARemotePadSteersItsPlayerAsItsOwnKeyWouldAtTheSameLook) {
    TempDirGuard dir;
    WriteFileBytes(kSettingsFileName, SettingsFileBytes("vga", kKeys));
    // Player 2 turns left ('j') at the look after 8 empty ones.
    const auto local = FirstRound(dir.Path() / "local", "'2' enter wait 8 'j' wait 3000 space");
    const auto unsteered = FirstRound(dir.Path() / "unsteered", "'2' enter wait 3008 space");
    ASSERT_TRUE(local && unsteered);
    ASSERT_NE(*local, *unsteered);

    RelayProcess relay;
    std::string why;
    auto host = NetworkHost::Open(relay.Endpoint(), KeysOfTheSettings(), why);
    ASSERT_TRUE(host) << why;
    auto pad = ConnectTo(relay.Endpoint());
    ASSERT_TRUE(pad && SendMessage(*pad, net::Join{host->Code(), net::Role::Pad, 2, {}}));
    Keyboard seating;
    host->Serve(seating, 300ms);
    ASSERT_TRUE(ReceiveMessage(*pad));  // Joined
    const auto seat = ReceiveMessage(*pad);
    ASSERT_TRUE(seat && std::holds_alternative<net::Seat>(*seat));
    ASSERT_EQ(std::get<net::Seat>(*seat).player, 2);

    // At that look the pad pushes left, and the host serves the relay until its key is in.
    HeadlessOptions options;
    bool pushed = false;
    options.remoteKeys = [&](Keyboard& keyboard, uint64_t idleChecks) {
        if (pushed || idleChecks != 8) return;
        pushed = true;
        ASSERT_TRUE(SendMessage(*pad, net::Steer{4}));
        for (int tries = 0; tries < 50 && !keyboard.HasKey(); ++tries) host->Serve(keyboard, 100ms);
    };
    const auto remote = FirstRound(dir.Path() / "remote", "'2' enter wait 3008 space", options);
    EXPECT_TRUE(pushed);
    ASSERT_TRUE(remote);
    EXPECT_TRUE(*remote == *local) << "the remote push steered otherwise";
}

}  // namespace
