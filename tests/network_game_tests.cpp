// A whole kormivex run on the headless machine as a network game's host, through a real
// kxrelay on 127.0.0.1: a remote pad's push steers its player exactly as the player's own key
// does at the same look, to the pixel; three pads steer players 2 to 4 while the host
// publishes its stream, and three followers (one joining once the game is over) play it to
// the host's pictures.

#include <gtest/gtest.h>

#include <thread>

#include "dos/program.h"
#include "game/game.h"
#include "host/private_folder.h"
#include "netplay/follower_link.h"
#include "netplay/network_host.h"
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

// The first round's picture of `steered`, none unless it differs from that of `unsteered`
// (the steering shows).
std::optional<std::string> SteeredRound(const fs::path& dir, std::string_view steered,
                                        std::string_view unsteered) {
    auto local = FirstRound(dir / "local", steered);
    const auto plain = FirstRound(dir / "unsteered", unsteered);
    EXPECT_TRUE(local && plain && *local != *plain) << "the steering does not show";
    if (!plain || local == plain) local.reset();
    return local;
}

TEST(NetworkGame, ARemotePadSteersItsPlayerAsItsOwnKeyWouldAtTheSameLook) {
    TempDirGuard dir;
    WriteFileBytes(kSettingsFileName, SettingsFileBytes("vga", kKeys));
    // Player 2 turns left ('j') at the look after 8 empty ones.
    const auto local = SteeredRound(dir.Path(), "'2' enter wait 8 'j' wait 3000 space",
                                    "'2' enter wait 3008 space");
    ASSERT_TRUE(local);

    RelayProcess relay;
    auto opened = NetworkHost::Open(relay.Endpoint(), KeysOfTheSettings());
    ASSERT_TRUE(opened) << opened.error();
    const std::unique_ptr<NetworkHost> host = std::move(*opened);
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

// A follower at the relay, as kxsim's: its NetworkFollower pumped on a thread of its own, until
// the End or the connection's end.
class RemoteFollower {
  public:
    RemoteFollower(const net::RelayEndpoint& relay, const net::RoomCode& code)
        : client_(ConnectTo(relay)), follower_({std::string(net::CodeText(code)), 0, {}, ""}) {
        if (client_) receiver_ = std::thread([this] { Receive(); });
    }
    ~RemoteFollower() {
        if (receiver_.joinable()) receiver_.join();
    }
    RemoteFollower(const RemoteFollower&) = delete;
    RemoteFollower& operator=(const RemoteFollower&) = delete;

    bool Joined() const { return client_ != nullptr; }
    StreamFollower& Stream() { return follower_.Stream(); }

  private:
    void Receive() {
        if (!JoinOver(follower_, *client_)) return;
        while (follower_.State() == NetworkFollower::Phase::Following)
            PumpOver(follower_, *client_, 200ms);
    }

    std::unique_ptr<net::RelayClient> client_;
    NetworkFollower follower_;
    std::thread receiver_;
};

// The pictures a run left in `snaps`, in the order of their names.
std::vector<std::optional<std::string>> Pictures(const fs::path& snaps) {
    std::vector<std::optional<std::string>> pictures;
    for (const std::string& name : DirectoryNames(snaps))
        pictures.push_back(ReadFileBytes(snaps / name));
    return pictures;
}

// The pictures a follower's run leaves in `snaps`, played in a private folder that holds the
// host's settings file from the stream.
std::vector<std::optional<std::string>> Follow(StreamFollower& follower, const fs::path& snaps) {
    const StreamFollower::Settings settings = follower.AwaitStart();
    EXPECT_TRUE(settings.started && settings.bytes);
    if (!settings.bytes) return {};
    const std::string bytes(settings.bytes->begin(), settings.bytes->end());
    auto folder = PrivateFolder::Enter(kSettingsFileName, bytes);
    EXPECT_TRUE(folder);
    fs::create_directories(snaps);
    HeadlessOptions options;
    options.follower = &follower;
    options.snapshotDir = snaps.string();
    HeadlessMachine machine(std::move(options));
    std::ostringstream standardOutput;
    EXPECT_EQ(RunProgram(machine, standardOutput, KormivexMain),
              HeadlessMachine::kScriptSpentStatus);
    return Pictures(snaps);
}

TEST(NetworkGame, ThreePadsSteerTheHostsGameAndThreeFollowersShowItExactly) {
    TempDirGuard dir;
    const std::string settings = SettingsFileBytes("vga", kKeys);
    WriteFileBytes(kSettingsFileName, settings);
    // Players 2, 3 and 4 turn (left, up, right) at the looks after 8, 20 and 40 empty ones.
    const auto local =
        SteeredRound(dir.Path(), "'4' enter wait 8 'j' wait 12 '8' wait 20 'h' wait 2960 space",
                     "'4' enter wait 3000 space");
    ASSERT_TRUE(local);

    RelayProcess relay;
    auto opened = NetworkHost::Open(relay.Endpoint(), KeysOfTheSettings());
    ASSERT_TRUE(opened) << opened.error();
    const std::unique_ptr<NetworkHost> host = std::move(*opened);
    std::unique_ptr<net::RelayClient> pads[5];
    Keyboard seating;
    for (uint8_t player = 2; player <= 4; ++player) {
        pads[player] = ConnectTo(relay.Endpoint());
        ASSERT_TRUE(
            pads[player] &&
            SendMessage(*pads[player], net::Join{host->Code(), net::Role::Pad, player, {}}));
        host->Serve(seating, 300ms);
        ASSERT_TRUE(ReceiveMessage(*pads[player]));  // Joined
        const auto seat = ReceiveMessage(*pads[player]);
        ASSERT_TRUE(seat && std::holds_alternative<net::Seat>(*seat));
        ASSERT_EQ(std::get<net::Seat>(*seat).player, player);
    }
    std::unique_ptr<RemoteFollower> followers[3];
    for (int i = 0; i < 2; ++i) {
        followers[i] = std::make_unique<RemoteFollower>(relay.Endpoint(), host->Code());
        ASSERT_TRUE(followers[i]->Joined());
    }
    host->Serve(seating, 300ms);

    struct Push {
        uint64_t idleChecks;
        uint8_t player;
        uint8_t direction;
    };
    const Push pushes[] = {{8, 2, 4}, {20, 3, 1}, {40, 4, 2}};
    size_t pushed = 0;
    HeadlessOptions options;
    options.remoteKeys = [&](Keyboard& keyboard, uint64_t idleChecks) {
        if (pushed == std::size(pushes) || idleChecks != pushes[pushed].idleChecks) return;
        const Push& push = pushes[pushed++];
        ASSERT_TRUE(SendMessage(*pads[push.player], net::Steer{push.direction}));
        for (int tries = 0; tries < 50 && !keyboard.HasKey(); ++tries) host->Serve(keyboard, 100ms);
    };
    StreamPublisher publisher(std::vector<uint8_t>(settings.begin(), settings.end()),
                              [&](const net::Message& message) { host->Publish(message); });
    options.publisher = &publisher;
    const auto hosted = FirstRound(dir.Path() / "host", "'4' enter wait 3000 space", options);
    EXPECT_EQ(pushed, std::size(pushes));
    ASSERT_TRUE(hosted);
    EXPECT_TRUE(*hosted == *local) << "the pads steered otherwise";

    // The third follower comes once the game is over, and gets the stream from its start.
    followers[2] = std::make_unique<RemoteFollower>(relay.Endpoint(), host->Code());
    ASSERT_TRUE(followers[2]->Joined());
    const auto hostsPictures = Pictures(dir.Path() / "host");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("follower " + std::to_string(i + 1));
        const auto followed =
            Follow(followers[i]->Stream(), dir.Path() / ("follower-" + std::to_string(i)));
        EXPECT_TRUE(followed == hostsPictures) << "the follower's pictures are not the host's";
        EXPECT_EQ(followers[i]->Stream().Mismatches(), std::vector<std::string>{});
    }
}

}  // namespace
