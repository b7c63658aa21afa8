#pragma once
// The page in a network game (NETWORK.md): as the host, it opens a room at the relay, serves
// the room (seats, pings, the remote players' pushes into the keyboard, through NetworkHost)
// and publishes the run's stream; as a follower, it joins a room, feeds the host's stream to
// its program's keyboard (StreamFollower), and sends its own player's pushes to the host. The
// relay's WebSocket is the page's (page_contract.h): what comes from it is handled on the
// page's thread as it comes, and what the program's thread sends waits for the page's.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/ping_clock.h"
#include "netplay/network_host.h"
#include "netplay/stream_follower.h"
#include "netplay/stream_publisher.h"
#include "pc/keyboard/keyboard.h"
#include "pc/keyboard/steering_keys.h"

class PageRelayLink;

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
    // A follower's own push (a direction 1..4, or 0 for Space) for the host; nothing before
    // its seat.
    void Push(int direction);

    const PageNetworkOptions& Options() const { return options_; }
    // The host's publisher, for the page's machine; none before the room is open.
    StreamPublisher* Publisher() { return publisher_.get(); }
    StreamFollower& Follower() { return follower_; }

  private:
    void HeardAsHost(const net::Message& message);
    void HeardAsFollower(const net::Message& message);
    void Notice(const std::string& text);
    // On the page's thread every kPingMs: a follower's Ping when one is due, a host's
    // keep-alive.
    void Ping();
    // The lag as the player reads it (lag_text.h), and shown where it changed: all it is made
    // of comes with what the relay sends.
    std::string LagText();
    void ShowLag();

    PageNetworkOptions options_;
    Keyboard& keyboard_;
    std::function<void()> roomReady_;
    std::unique_ptr<PageRelayLink> ownLink_;  // until the room is open: then the host's
    PageRelayLink* link_;
    // The host is served on the page's thread and publishes on the program's: in turns.
    std::mutex hostMutex_;
    std::unique_ptr<NetworkHost> host_;
    std::unique_ptr<StreamPublisher> publisher_;
    StreamFollower follower_;
    std::optional<uint8_t> seat_;
    bool ended_ = false;  // the stream's End came, or a notice ended the game here
    size_t mismatchesTold_ = 0;
    net::PingClock pings_;
    std::string lagShown_;
};
