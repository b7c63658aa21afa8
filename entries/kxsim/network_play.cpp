#include "entries/kxsim/network_play.h"

#include <filesystem>
#include <iostream>
#include <iterator>
#include <sstream>
#include <variant>

#include "entries/hosts_settings.h"
#include "host/private_folder.h"
#include "net/message_codec.h"
#include "net/messages.h"
#include "net/ping_clock.h"
#include "settings/settings.h"

namespace {

using namespace std::chrono_literals;

constexpr int kFailureStatus = 2;
constexpr std::chrono::milliseconds kRelayAnswer = 10s;

// One line on standard error for a remote player's lag (the format README gives).
void TellLag(int player, std::optional<uint16_t> lagMs) {
    std::ostringstream line;
    line << "kxsim: lag of player " << player << ": ";
    if (lagMs)
        line << *lagMs << " ms\n";
    else
        line << "unknown\n";
    std::cerr << line.str() << std::flush;
}

}  // namespace

std::unique_ptr<NetworkPlay> NetworkPlay::Start(const KxsimCommandLine& line,
                                                HeadlessOptions& options) {
    std::unique_ptr<NetworkPlay> play(new NetworkPlay());
    if (line.network == KxsimCommandLine::Network::Host) {
        auto settings = HostsSettings();
        if (!settings) {
            std::cerr << "kxsim: cannot host: " << settings.error() << "\n";
            return nullptr;
        }
        auto opened = NetworkHost::Open(net::EndpointOf(line.relay), KeysOf(*settings));
        if (!opened) {
            std::cerr << "kxsim: cannot open a room at " << RelayUrl(line.relay) << ": "
                      << opened.error() << "\n";
            return nullptr;
        }
        play->host_ = std::move(*opened);
        std::cerr << "kxsim: hosting; others join with --join " << RelayUrl(line.relay) << "/"
                  << net::CodeText(play->host_->Code()) << std::endl;
        NetworkHost& host = *play->host_;
        play->publisher_ = std::make_unique<StreamPublisher>(
            std::move(*settings), [&host](const net::Message& message) { host.Publish(message); });
        options.publisher = play->publisher_.get();
        options.remoteKeys = [raw = play.get(), serve = std::chrono::milliseconds(line.serveMs)](
                                 Keyboard& keyboard, uint64_t) {
            raw->host_->Serve(keyboard, serve);
            raw->TellHostsLags();
            raw->TellIfLost();
        };
        return play;
    }

    auto client = net::RelayClient::Connect(net::EndpointOf(line.relay), kRelayAnswer);
    const std::optional<net::RoomCode> code = net::ParseRoomCode(line.roomCode);
    if (!client || !(*client)->Send(net::Encode(net::Join{*code, net::Role::Follower, 0, {}}))) {
        std::cerr << "kxsim: cannot reach the relay " << RelayUrl(line.relay) << ": "
                  << (client ? "the connection closed" : client.error()) << "\n";
        return nullptr;
    }
    play->client_ = std::move(*client);
    const auto answer = net::DecodeReceived(play->client_->Receive(kRelayAnswer));
    if (!answer || !std::holds_alternative<net::Joined>(*answer)) {
        const auto* refused = answer ? std::get_if<net::Refused>(&*answer) : nullptr;
        std::cerr << "kxsim: cannot join the room " << line.roomCode << ": "
                  << (refused ? net::RefusalText(refused->reason) : "no answer from the relay")
                  << "\n";
        return nullptr;
    }
    options.keys = {};
    options.follower = &play->follower_;
    // The run enters a folder of its own: the snapshots go where the command line meant.
    if (!options.snapshotDir.empty())
        options.snapshotDir = std::filesystem::absolute(options.snapshotDir).string();
    play->receiver_ = std::thread([raw = play.get()] { raw->Receive(); });
    return play;
}

NetworkPlay::~NetworkPlay() {
    stop_ = true;
    if (receiver_.joinable()) receiver_.join();
}

void NetworkPlay::TellHostsLags() {
    for (int player = 2; player <= 4; ++player) {
        const std::optional<uint16_t> lagMs = host_->LagMs(player);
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
    // A follower is a peer: it pings the host, and tells it the round trip it measured last.
    net::PingClock pings;
    while (!stop_) {
        if (const auto ping = pings.Due(std::chrono::steady_clock::now()))
            client_->Send(net::Encode(*ping));
        const auto bytes = client_->Receive(200ms);
        if (!bytes) {
            if (client_->Closed()) break;
            continue;
        }
        const auto message = net::DecodeReceived(bytes);
        if (!message) continue;
        if (const auto* pong = std::get_if<net::Pong>(&*message)) {
            pings.Answered(*pong, std::chrono::steady_clock::now());
            continue;
        }
        if (const auto* lag = std::get_if<net::Lag>(&*message))
            TellLag(lag->player, net::KnownLagMs(lag->lagMs));
        const auto type = static_cast<uint8_t>(net::TypeOf(*message));
        if (net::ClassOf(type) != net::MessageClass::Stream) continue;  // a Seat
        follower_.Take(*message);
        if (std::holds_alternative<net::End>(*message)) break;
    }
    follower_.Close();
}

int NetworkPlay::Run(const std::function<int()>& run) {
    if (host_) return run();
    const StreamFollower::Settings settings = follower_.AwaitStart();
    if (!settings.started) {
        std::cerr << "kxsim: the host's stream ended before it began\n";
        return kFailureStatus;
    }
    std::optional<std::string_view> bytes;
    if (settings.bytes)
        bytes = std::string_view(reinterpret_cast<const char*>(settings.bytes->data()),
                                 settings.bytes->size());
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
        TellIfLost();
        return status;
    }
    const std::vector<std::string> mismatches = follower_.Mismatches();
    for (const std::string& mismatch : mismatches)
        std::cerr << "kxsim: not the host's game: " << mismatch << "\n";
    return mismatches.empty() ? status : kFailureStatus;
}
