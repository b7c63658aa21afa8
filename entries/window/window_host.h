#pragma once
// The window hosting a network game (NETWORK.md): a room opened at the relay before the window
// opens, the run's stream published from the program's thread, and the relay served (seats,
// pings, the remote players' keys into the keyboard buffer) from the window's thread at each
// frame. The host is one, so the two threads take it in turns; neither waits on the network
// (the connection queues what goes out, and its own thread sends it).

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "host/expected.h"
#include "net/relay_url.h"
#include "netplay/network_host.h"
#include "netplay/stream_publisher.h"
#include "pc/keyboard/keyboard.h"
#include "settings/settings_once.h"

class WindowHost {
  public:
    // The room opened at `relay` and the stream begun with `settings`' bytes, or why not.
    static Expected<std::unique_ptr<WindowHost>> Open(const RelayAddress& relay,
                                                      const SettingsOnce& settings);
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // The room's code, as others join with it.
    std::string Code() const;
    // The window's title: the room's code and each remote player's lag; on the window's thread.
    std::string Title(std::string_view program);
    // What the relay sent so far, handled without waiting; on the window's thread.
    void Serve(Keyboard& keyboard);
    // The publisher of the run, for the window's machine; on the program's thread.
    StreamPublisher& Publisher() { return *publisher_; }
    // The program is ended at once (its window closed, a stop signal) with `status`: the
    // followers get the stream's End, as they get a program's own end; from any thread. It
    // waits for the End to reach the relay (a few seconds at most).
    void EndAtOnce(int status);

  private:
    explicit WindowHost(std::unique_ptr<NetworkHost> host) : host_(std::move(host)) {}
    void Publish(const net::Message& message);

    std::mutex mutex_;  // the host's, taken by Title, Serve and Publish
    const std::unique_ptr<NetworkHost> host_;
    std::optional<StreamPublisher> publisher_;
};
