/*
 * Sets one program run up for a network game and cleans up after it. A host's run gets a publisher
 * for its stream and a callback that brings in remote keys; a follower's run gets the received
 * stream, fed by a second thread. The calls go Start, Run, Finish, and Run and Finish tell the two
 * roles apart by whether host_ is set.
 */
#include "entries/kxsim/network_play.h"

#include <filesystem>
#include <iostream>
#include <string>

#include "host/private_folder.h"
#include "netplay/follower_link.h"
#include "netplay/lag_text.h"
#include "settings/settings.h"
#include "settings/settings_once.h"

namespace {

using namespace std::chrono_literals;

constexpr int kFailureStatus = 2;
constexpr std::chrono::milliseconds kRelayAnswer = 10s;

// One line on standard error, whole (the follower's thread and the program's may both tell).
void Tell(const std::string& text) { std::cerr << ("kxsim: " + text + "\n") << std::flush; }

// A remote player's lag (the format README gives).
void TellLag(int player, std::optional<uint16_t> lagMs) { Tell(PlayerLagLine(player, lagMs)); }

}  // namespace

std::unique_ptr<NetworkPlay> NetworkPlay::Start(const KxsimCommandLine& line,
                                                HeadlessOptions& options) {
    // The constructor is private, hence new and not make_unique. A failed Start drops this object
    // before any thread exists, so its destructor has nothing to join.
    std::unique_ptr<NetworkPlay> play(new NetworkPlay());
    if (line.network == KxsimCommandLine::Network::Host) {
        Expected<HostedSettings> settings = ReadSettingsOnce().ForHost(net::kMaxSettingsBytes);
        if (!settings) {
            std::cerr << "kxsim: cannot host: " << settings.error() << "\n";
            return nullptr;
        }
        auto opened = NetworkHost::Open(net::EndpointOf(line.relay), settings->keys);
        if (!opened) {
            std::cerr << "kxsim: cannot open a room at " << RelayUrl(line.relay) << ": "
                      << opened.error() << "\n";
            return nullptr;
        }
        play->host_ = std::move(*opened);
        std::cerr << "kxsim: hosting; others join with --join " << RelayUrl(line.relay) << "/"
                  << net::CodeText(play->host_->Code()) << std::endl;
        // The publisher's callback refers to the host object itself, which outlives it: host_ is
        // declared before publisher_ and so destroyed after it.
        NetworkHost& host = *play->host_;
        play->publisher_ = std::make_unique<StreamPublisher>(
            std::move(settings->bytes),
            [&host](const net::Message& message) { host.Publish(message); });
        // options now points into this object, so the NetworkPlay must outlive the run that uses
        // them.
        options.publisher = play->publisher_.get();
        options.remoteKeys = [raw = play.get(), serve = std::chrono::milliseconds(line.serveMs)](
                                 Keyboard& keyboard, uint64_t) {
            raw->host_->Serve(keyboard, serve);
            raw->TellHostsLags();
            raw->TellIfLost();
        };
        return play;
    }

    // The room named as the window names it: where it is and its code.
    play->follower_ = std::make_unique<NetworkFollower>(NetworkFollower::Asked{
        line.roomCode, line.player, {}, RelayUrl(line.relay) + "/" + line.roomCode});
    auto client = net::RelayClient::Connect(net::EndpointOf(line.relay), kRelayAnswer);
    if (!client) {
        // The follower exists before the connection does, so that a failed connect is told in its
        // words too.
        play->follower_->Closed(client.error());
        Tell(play->follower_->WhyCut());
        return nullptr;
    }
    play->client_ = std::move(*client);
    if (Expected<void> joined = JoinOver(*play->follower_, *play->client_); !joined) {
        Tell(joined.error());
        return nullptr;
    }
    options.keys = {};
    options.follower = &play->follower_->Stream();
    // The run enters a folder of its own: the snapshots go where the command line meant.
    if (!options.snapshotDir.empty())
        options.snapshotDir = std::filesystem::absolute(options.snapshotDir).string();
    // Started last: Receive uses client_ and follower_ unchecked, and JoinOver has finished with
    // both by now.
    play->receiver_ = std::thread([raw = play.get()] { raw->Receive(); });
    return play;
}

NetworkPlay::~NetworkPlay() {
    // Without the flag the join could last until the host's stream ends. The thread must be gone
    // before the members it uses are destroyed; a host, or a follower after Finish, has none to
    // join.
    stop_ = true;
    if (receiver_.joinable()) receiver_.join();
}

void NetworkPlay::TellHostsLags() {
    for (int player = 2; player <= 4; ++player) {
        const std::optional<uint16_t> lagMs = host_->LagMs(player);
        // Slots are indexed by player number, so 0 and 1 stay unused. From none to 80 is told, 80
        // again is not, and 80 back to none is told.
        if (lagMs == toldLagsMs_[static_cast<size_t>(player)]) continue;
        toldLagsMs_[static_cast<size_t>(player)] = lagMs;
        TellLag(player, lagMs);
    }
}

void NetworkPlay::TellIfLost() {
    if (toldLost_ || host_->Connected()) return;
    toldLost_ = true;
    std::cerr << "kxsim: lost the relay: " << host_->LostWhy() << "; the game goes on here\n"
              << std::flush;
}

void NetworkPlay::Receive() {
    using Phase = NetworkFollower::Phase;
    // stop_ is looked at between pumps only, so a join waits for the pump under way.
    while (!stop_ && follower_->State() == Phase::Following) {
        PumpOver(*follower_, *client_, 200ms);
        TellFollowersNews();
    }
}

void NetworkPlay::TellFollowersNews() {
    for (const NetworkFollower::News& news : follower_->TakeNews()) Tell(news.text);
}

int NetworkPlay::Run(const std::function<int()>& run) {
    if (host_) return run();
    // Begun before the follower's thread started.
    const StreamFollower::Settings settings = follower_->Stream().AwaitStart();
    // A view into settings, which therefore has to stay in scope until the folder is made; none
    // when the host sent no settings.
    std::optional<std::string_view> bytes;
    if (settings.bytes)
        bytes = std::string_view(reinterpret_cast<const char*>(settings.bytes->data()),
                                 settings.bytes->size());
    // Held in a local so that the folder's object lives until run() has returned.
    auto folder = PrivateFolder::Enter(kSettingsFileName, bytes);
    if (!folder) {
        std::cerr << "kxsim: cannot make a folder for the host's settings: " << folder.error()
                  << "\n";
        return kFailureStatus;
    }
    return run();
}

int NetworkPlay::Finish(int status) {
    if (host_) {
        // Catches a connection lost after the run's last look for keys.
        TellIfLost();
        return status;
    }
    // The order matters: only after the join is the news complete and no other thread taking it,
    // and the mismatch verdict final. A mismatch turns even a status of 0 into 2.
    stop_ = true;
    if (receiver_.joinable()) receiver_.join();
    TellFollowersNews();
    return follower_->Mismatched() ? kFailureStatus : status;
}
