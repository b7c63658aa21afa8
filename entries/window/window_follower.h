#pragma once
// The window following a network game (NETWORK.md): it joins the host's room at the relay and
// waits for the stream to begin before the window opens; then, on the window's thread at each
// frame, pumps its NetworkFollower over the connection: what the relay sent to the program's
// keyboard (a StreamFollower), the keys the window's own keyboard and pads pressed as pushes
// for its seat's player, its pings; and tells on standard error what the follower tells: every
// difference from the host's game, the host's end, a stream cut.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/expected.h"
#include "net/relay_client.h"
#include "net/relay_url.h"
#include "netplay/network_follower.h"
#include "pc/keyboard/hid_usage.h"

class WindowFollower {
  public:
    // Joined to room `code` at `relay`, asking for seat `player` (0: any), with the host's
    // stream begun; or why not ("cannot join the room ws://relay:7777/CODE: there is no such
    // room"). `program` names the messages' teller.
    static Expected<std::unique_ptr<WindowFollower>> Join(const char* program,
                                                          const RelayAddress& relay,
                                                          std::string_view code, uint8_t player);
    WindowFollower(const WindowFollower&) = delete;
    WindowFollower& operator=(const WindowFollower&) = delete;

    // The host's settings file's bytes, from its stream's Start; none when it has none.
    std::optional<std::vector<uint8_t>> HostsSettings() { return Follower().AwaitStart().bytes; }
    // The program's keyboard.
    StreamFollower& Follower() { return follower_.Stream(); }

    // What the relay sent, handled without waiting, and the pushes of the keys the window's own
    // keyboard and pads `pressed` sent; on the window's thread.
    void Serve(std::span<const HidUsage> pressed);
    // The window's title: the room followed, the seat, its round trip and the other players'
    // lag, and whether the game is still the host's; on the window's thread.
    std::string Title() const;
    // After the run: what is not told yet told; the status to end with, `status` itself when
    // the game was the host's to the end, 2 otherwise.
    int Finish(int status);

  private:
    WindowFollower(const char* program, std::string code, NetworkFollower::Asked asked)
        : program_(program), code_(std::move(code)), follower_(std::move(asked)) {}
    // What the follower tells, on standard error; the lag is in the title.
    void Tell();

    const char* program_;
    const std::string code_;
    std::unique_ptr<net::RelayClient> client_;
    NetworkFollower follower_;
};
