#pragma once
// A network game's host at the relay: it opens a room, seats the peers that join, puts their
// pushes into the BIOS keyboard as their players' configured keys (RemotePads), answers their
// pings, drops a peer that breaks the rules, and publishes the stream, with each remote
// player's lag as its pings report it. It never waits for a peer: Serve returns when its time
// is up. It speaks to the relay through a RelayLink: the process's own connection (Open) or
// the page's WebSocket (Over).

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "host/expected.h"
#include "net/relay_client.h"
#include "net/relay_link.h"
#include "netplay/remote_pads.h"
#include "pc/keyboard/keyboard.h"

class NetworkHost {
  public:
    // A room opened at the relay, or why not. Built where the connection to a relay is
    // (network_host_open.cpp).
    static Expected<std::unique_ptr<NetworkHost>> Open(const net::RelayEndpoint& relay,
                                                       const SteeringKeys& keys);
    // The host of the room `opened` on `client`, whose Open the relay has answered.
    static std::unique_ptr<NetworkHost> Over(std::unique_ptr<net::RelayLink> client,
                                             const SteeringKeys& keys, const net::Opened& opened) {
        return std::unique_ptr<NetworkHost>(new NetworkHost(std::move(client), keys, opened));
    }

    const net::RoomCode& Code() const { return opened_.code; }
    // Handles what the relay sent within `timeout`, pushing key words into `keyboard`.
    void Serve(Keyboard& keyboard, std::chrono::milliseconds timeout);
    // One message of the stream, never waiting on the network; false when the relay is gone.
    bool Publish(const net::Message& message);
    std::optional<uint8_t> PlayerOf(uint32_t peer) const { return pads_.PlayerOf(peer); }
    bool Connected() const { return !client_->Closed(); }
    // Why the relay is gone; only once not Connected().
    std::string LostWhy() const { return client_->ClosedWhy(); }
    // Ends the connection in order, waiting for what waits to reach the relay (a few seconds at
    // most): for a process about to end at once. From any thread.
    void CloseInOrder() { client_->CloseInOrder(); }
    // Player (2..4)'s round trip as its last ping reported it; none while it is absent or has
    // not measured one. Each change of kLagStepMs or more, and every kLagRepeat, goes to the
    // stream as a Lag (between its Start and its End).
    std::optional<uint16_t> LagMs(int player) const { return pads_.LagMs(player); }
    static constexpr int kLagStepMs = 20;
    static constexpr std::chrono::seconds kLagRepeat{5};

  private:
    NetworkHost(std::unique_ptr<net::RelayLink> client, const SteeringKeys& keys,
                net::Opened opened)
        : client_(std::move(client)), pads_(keys), opened_(opened) {}
    void Handle(const net::Message& message, Keyboard& keyboard);
    void ToPeer(uint32_t peer, const net::Message& message);
    void PublishLags(std::chrono::steady_clock::time_point now);

    std::unique_ptr<net::RelayLink> client_;
    RemotePads pads_;
    net::Opened opened_;
    bool streaming_ = false;  // the stream has begun and not ended
    struct PublishedLag {
        std::optional<uint16_t> lagMs;
        std::chrono::steady_clock::time_point at{};
    };
    std::array<PublishedLag, 5> publishedLags_{};  // players 2..4
};
