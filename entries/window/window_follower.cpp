/*
 * Connects to a relay, joins a room and hands back the object only when both succeed, so Serve can
 * use client_ without a null check. Each Serve sends key presses, pumps the connection and prints
 * the news; Finish prints what is left and settles the exit status.
 */
#include "entries/window/window_follower.h"

#include <chrono>
#include <iostream>

#include "netplay/follower_link.h"
#include "netplay/lag_text.h"

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kRelayAnswer = 10s;
constexpr int kFailureStatus = 2;

}  // namespace

Expected<std::unique_ptr<WindowFollower>> WindowFollower::Join(const char* program,
                                                               const RelayAddress& relay,
                                                               std::string_view code,
                                                               uint8_t player) {
    const std::string room = RelayUrl(relay) + "/" + std::string(code);
    std::unique_ptr<WindowFollower> window(
        new WindowFollower(program, std::string(code), {std::string(code), player, {}, room}));
    NetworkFollower& follower = window->follower_;
    auto connected = net::RelayClient::Connect(net::EndpointOf(relay), kRelayAnswer);
    if (!connected) {
        // The follower exists before the connection so that it can word this failure too: told of
        // the error, it gives the reason returned.
        follower.Closed(connected.error());
        return Failure{follower.WhyCut()};
    }
    window->client_ = std::move(*connected);
    if (Expected<void> joined = JoinOver(follower, *window->client_); !joined)
        return Failure{joined.error()};
    return window;
}

void WindowFollower::Serve(std::span<const HidUsage> pressed) {
    for (const HidUsage usage : pressed) PressOver(follower_, *client_, usage);
    // Zero wait, since this runs at each frame and a longer one would hold up the window's thread.
    PumpOver(follower_, *client_, 0ms);
    Tell();
}

void WindowFollower::Tell() {
    for (const NetworkFollower::News& news : follower_.TakeNews())
        if (news.kind != NetworkFollower::News::Kind::Lag)
            std::cerr << program_ << ": " << news.text << std::endl;
}

std::string WindowFollower::Title() const {
    return FollowersTitle(program_, code_, follower_.Seat(), follower_.LagText(),
                          follower_.Mismatched());
}

int WindowFollower::Finish(int status) {
    Tell();
    // A mismatch overrides the program's own status: a run that ended with 0 still gives 2.
    return follower_.Mismatched() ? kFailureStatus : status;
}
