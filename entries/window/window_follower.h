#pragma once
// The window following a network game (NETWORK.md): it joins the host's room at the relay and
// waits for the stream to begin before the window opens; then, on the window's thread at each
// frame, brings what the relay sent to the program's keyboard (a StreamFollower), sends the
// window's own pushes (its arrows, w d s a, Space and pads) to the host for its seat's player,
// pings the host (which so learns its lag, and the connection stays alive), and tells on standard
// error what happens to the game: every difference from the host's, the host's end, a stream cut.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/ping_clock.h"
#include "net/relay_client.h"
#include "net/relay_url.h"
#include "netplay/stream_follower.h"
#include "pc/keyboard/keyboard.h"

class WindowFollower {
  public:
    // Joined to room `code` at `relay`, asking for seat `player` (0: any), with the host's
    // stream begun; none, with the reason in `why`. `program` names the messages' teller.
    static std::unique_ptr<WindowFollower> Join(const char* program, const RelayAddress& relay,
                                                std::string_view code, uint8_t player,
                                                std::string& why);
    WindowFollower(const WindowFollower&) = delete;
    WindowFollower& operator=(const WindowFollower&) = delete;

    // The host's settings file's bytes, from its stream's Start; none when it has none.
    const std::optional<std::vector<uint8_t>>& HostsSettings() const { return settings_; }
    // The program's keyboard.
    StreamFollower& Follower() { return follower_; }

    // What the relay sent, handled without waiting, and the pushes of the follower's own keys
    // in `ownKeys` sent; on the window's thread.
    void Serve(Keyboard& ownKeys);
    // The window's title: the room followed, the seat, its round trip and the other players'
    // lag, and whether the game is still the host's; on the window's thread.
    std::string Title() const;
    // After the run: the differences not told yet told; the status to end with, `status`
    // itself when the game was the host's to the end, 2 otherwise.
    int Finish(int status);

  private:
    WindowFollower(const char* program, std::string code, std::unique_ptr<net::RelayClient> client)
        : program_(program), code_(std::move(code)), client_(std::move(client)) {}
    // One message from the relay.
    void Handle(const net::Message& message);
    // The stream ends here.
    void Close(const std::string& why);
    void TellMismatches();

    const char* program_;
    const std::string code_;
    const std::unique_ptr<net::RelayClient> client_;
    StreamFollower follower_;
    net::PingClock pings_;
    std::optional<std::vector<uint8_t>> settings_;
    std::optional<uint8_t> seat_;
    bool closed_ = false;
    size_t told_ = 0;  // the mismatches told so far
};
