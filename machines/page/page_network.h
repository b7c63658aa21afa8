#pragma once
// The page in a network game (NETWORK.md): as the host, it opens a room at the relay, serves
// the room (seats, pings, the remote players' pushes into the keyboard, through NetworkHost)
// and publishes the run's stream; as a follower, it pumps a NetworkFollower: what the relay
// sends to it, its pushes and pings to the relay, what it tells to the page's notices. The
// relay's WebSocket is the page's (page_contract.h, net/page_relay_link.h): what comes from it
// is handled on the page's thread as it comes, and what the program's thread sends waits for
// the page's.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/page_relay_link.h"
#include "netplay/network_follower.h"
#include "netplay/network_host.h"
#include "netplay/stream_follower.h"
#include "netplay/stream_publisher.h"
#include "pc/keyboard/hid_usage.h"
#include "pc/keyboard/keyboard.h"
#include "pc/keyboard/steering_keys.h"

struct PageNetworkOptions {
    enum class Role { None, Host, Follower };
    Role role = Role::None;
    // Why the game cannot be played in this role here, in the page's words; the page says so
    // instead of starting.
    std::optional<std::string> fault;
    // The host's: its settings file as the stream's Start carries it, and the keys its remote
    // players' pushes become.
    std::optional<std::vector<uint8_t>> settings;
    SteeringKeys keys;
    // The follower's: the room's code as given, the player asked for (0: any), and the name
    // the host's settings file takes in the follower's folder.
    std::string code;
    uint8_t player = 0;
    const char* settingsFileName = "";
};

class PageNetwork {
  public:
    // `keyboard` takes a host's remote players' keys; `roomReady` is called on the page's
    // thread once a host's room is open (the program starts then).
    PageNetwork(PageNetworkOptions options, Keyboard& keyboard, std::function<void()> roomReady);
    ~PageNetwork();
    PageNetwork(const PageNetwork&) = delete;
    PageNetwork& operator=(const PageNetwork&) = delete;

    // Opens the room or joins it; a code that is none, or a fault, is a notice.
    void Start();
    // On the page's thread: a message from the relay, and the connection's end.
    void Heard(std::span<const uint8_t> bytes);
    void Closed();
    // On the page's thread at each animation frame: a follower's new differences from the
    // host's game are told.
    void Frame();
    // A follower's own key pressed at `usage` (a pad presses kFollowerPadKeys): its push for
    // the host, once it holds a seat.
    void Press(HidUsage usage);

    const PageNetworkOptions& Options() const { return options_; }
    // The host's publisher, for the page's machine; none before the room is open.
    StreamPublisher* Publisher() { return publisher_.get(); }
    StreamFollower& Follower() { return follower_.Stream(); }

  private:
    bool Following() const { return options_.role == PageNetworkOptions::Role::Follower; }
    void HeardAsHost(std::span<const uint8_t> bytes);
    // A host's notice, which ends its game here.
    void Notice(const std::string& text);
    // What the follower tells, as notices; its seat, as the page shows it.
    void TellFollowersNews();
    // On the page's thread every kPingMs: what a follower has due, a host's keep-alive.
    void Ping();
    // The lag as the player reads it (lag_text.h), and shown where it changed: all it is made
    // of comes with what the relay sends.
    std::string LagText();
    void ShowLag();

    PageNetworkOptions options_;
    Keyboard& keyboard_;
    std::function<void()> roomReady_;
    std::unique_ptr<net::PageRelayLink> ownLink_;  // until the room is open: then the host's
    net::PageRelayLink* link_;
    // The host is served on the page's thread and publishes on the program's: in turns.
    std::mutex hostMutex_;
    std::unique_ptr<NetworkHost> host_;
    std::unique_ptr<StreamPublisher> publisher_;
    bool ended_ = false;  // a host's notice ended the game here
    NetworkFollower follower_;
    int seatShown_ = -1;  // the follower's seat as the page shows it (0: none); -1: not yet
    std::string lagShown_;
};
