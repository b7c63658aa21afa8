#include "entries/window/window_follower.h"

#include <chrono>
#include <iostream>
#include <variant>

#include "net/message_codec.h"
#include "netplay/follower_pushes.h"
#include "netplay/lag_text.h"

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kRelayAnswer = 10s;
constexpr int kFailureStatus = 2;

}  // namespace

std::unique_ptr<WindowFollower> WindowFollower::Join(const char* program, const RelayAddress& relay,
                                                     std::string_view code, uint8_t player,
                                                     std::string& why) {
    const std::optional<net::RoomCode> room = net::ParseRoomCode(code);
    if (!room) {
        why = "no room's code";
        return nullptr;
    }
    auto connected = net::RelayClient::Connect(net::EndpointOf(relay), kRelayAnswer);
    if (!connected) {
        why = connected.error();
        return nullptr;
    }
    std::unique_ptr<net::RelayClient> client = std::move(*connected);
    if (!client->Send(net::Encode(net::Join{*room, net::Role::Follower, player, {}}))) {
        why = "the relay closed the connection";
        return nullptr;
    }
    const auto answer = net::DecodeReceived(client->Receive(kRelayAnswer));
    if (!answer || !std::holds_alternative<net::Joined>(*answer)) {
        const auto* refused = answer ? std::get_if<net::Refused>(&*answer) : nullptr;
        why = refused ? net::RefusalText(refused->reason) : "no answer from the relay";
        return nullptr;
    }
    std::unique_ptr<WindowFollower> follower(
        new WindowFollower(program, std::string(code), std::move(client)));
    // The stream's Start comes first, at once (a late joiner's too); the seat may come before.
    const auto deadline = std::chrono::steady_clock::now() + kRelayAnswer;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const auto message =
            left > 0ms ? net::DecodeReceived(follower->client_->Receive(left)) : std::nullopt;
        if (!message && (left <= 0ms || follower->client_->Closed())) {
            why = "the host's stream did not begin";
            return nullptr;
        }
        if (!message) continue;
        if (const auto* refused = std::get_if<net::Refused>(&*message)) {
            why = net::RefusalText(refused->reason);
            return nullptr;
        }
        follower->Handle(*message);
        if (const auto* start = std::get_if<net::Start>(&*message)) {
            follower->settings_ = start->settings;
            break;
        }
    }
    return follower;
}

void WindowFollower::Handle(const net::Message& message) {
    if (const auto* seat = std::get_if<net::Seat>(&message)) {
        seat_ = seat->player;
    } else if (const auto* pong = std::get_if<net::Pong>(&message)) {
        pings_.Answered(*pong, std::chrono::steady_clock::now());
    } else if (const auto* refused = std::get_if<net::Refused>(&message)) {
        Close(net::RefusalText(refused->reason));
    } else if (net::ClassOf(static_cast<uint8_t>(net::TypeOf(message))) ==
               net::MessageClass::Stream) {
        follower_.Take(message);
        if (const auto* end = std::get_if<net::End>(&message))
            std::cerr << program_ << ": the host's game ended with status "
                      << static_cast<int>(end->status) << std::endl;
    }
}

void WindowFollower::Close(const std::string& why) {
    if (closed_) return;
    closed_ = true;
    if (!follower_.HostsEnd())
        std::cerr << program_ << ": the host's stream was cut: " << why << std::endl;
    follower_.Close();
}

void WindowFollower::Serve(Keyboard& ownKeys) {
    ownKeys.TakeBreak();  // the follower's own Ctrl+Break is no push
    while (const std::optional<BiosKey> key = ownKeys.Take()) {
        // Only while a seat is held: without one the host takes nothing.
        if (const auto push = FollowerPush(*key); push && seat_ && !closed_)
            client_->Send(net::Encode(*push));
    }
    if (!closed_) {
        if (const auto ping = pings_.Due(std::chrono::steady_clock::now()))
            client_->Send(net::Encode(*ping));
        client_->KeepAlive();
        while (const auto bytes = client_->Receive(0ms))
            if (const auto message = net::DecodeReceived(bytes)) Handle(*message);
        if (client_->Closed()) Close("the relay closed the connection");
    }
    TellMismatches();
}

void WindowFollower::TellMismatches() {
    const std::vector<std::string> mismatches = follower_.Mismatches();
    for (; told_ < mismatches.size(); ++told_)
        std::cerr << program_ << ": not the host's game: " << mismatches[told_] << std::endl;
}

std::string WindowFollower::Title() const {
    const std::string lag =
        FollowersLagText(pings_.RoundTripMs(), RemoteLagsMs(follower_), seat_.value_or(0));
    return FollowersTitle(program_, code_, seat_, lag, told_ > 0);
}

int WindowFollower::Finish(int status) {
    TellMismatches();
    return told_ > 0 ? kFailureStatus : status;
}
