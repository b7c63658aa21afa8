#pragma once
// kxsim in a network game (NETWORK.md): as the host, it opens a room at the relay, tells the
// line others join with, publishes its run's stream and takes its remote players' keys at
// each look that finds no key, without waiting, and tells a lost relay once and plays on; as
// a follower, it joins a room (asking for a seat, which it never steers) and runs the program
// on the host's stream in a private folder holding the host's settings file, its
// NetworkFollower pumped on a thread of its own, and tells on standard error what that tells:
// each difference from the host's run, the host's end, a stream cut. Both tell each remote
// player's lag on standard error.

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "entries/kxsim/kxsim_command_line.h"
#include "netplay/network_follower.h"
#include "netplay/network_host.h"

class NetworkPlay {
  public:
    // Opens the room or joins it, and sets `options` for it; none, with the message told on
    // standard error.
    static std::unique_ptr<NetworkPlay> Start(const KxsimCommandLine& line,
                                              HeadlessOptions& options);
    ~NetworkPlay();
    NetworkPlay(const NetworkPlay&) = delete;
    NetworkPlay& operator=(const NetworkPlay&) = delete;

    // Runs the program where it is to run, and gives its status; kxsim's own failure status
    // when the private folder cannot be made.
    int Run(const std::function<int()>& run);
    // After the run: a follower's differences from the host's run told; the status to end
    // with (kxsim's failure status if there was any).
    int Finish(int status);

  private:
    NetworkPlay() = default;
    // The follower's thread: pumps the connection until the stream ends or the run does.
    void Receive();
    // The follower's: what it tells, on standard error.
    void TellFollowersNews();
    // The host's: a line for each player whose lag changed since the last one told.
    void TellHostsLags();
    // The host's: a line once the connection to the relay is lost, and why.
    void TellIfLost();

    // The host's.
    std::unique_ptr<NetworkHost> host_;
    std::unique_ptr<StreamPublisher> publisher_;
    std::array<std::optional<uint16_t>, 5> toldLagsMs_{};  // players 2..4
    bool toldLost_ = false;
    // The follower's.
    std::unique_ptr<net::RelayClient> client_;
    std::unique_ptr<NetworkFollower> follower_;
    std::thread receiver_;
    std::atomic<bool> stop_{false};
};
