#pragma once
// Many rooms of clients on one libwebsockets context, for measuring a relay under load: each
// room a host and its followers and pads, as the game's clients speak (Open, Join, the stream,
// pushes, pings and their answers), without the program. The host's stream goes at the game's
// rate (GameStream) or as fast as the followers take it; every client counts what it sends and
// gets, and the delays from a write on one end to the whole message on the other.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "bench/network/delay_figures.h"
#include "net/relay_client.h"

enum class StreamPace { Game, FullSpeed };

struct SwarmPlan {
    net::RelayEndpoint relay;
    int rooms = 1;
    int followers = 3;
    int pads = 3;
    StreamPace pace = StreamPace::Game;
    // Every connection joins before `start`; the streams run from then for `length`.
    std::chrono::steady_clock::time_point start;
    std::chrono::milliseconds length{10000};
    // At full speed: stream messages a host may be ahead of its slowest follower.
    size_t window = 256;
};

// Messages and their bytes (as the codec makes them, without WebSocket framing).
struct Traffic {
    uint64_t messages = 0;
    uint64_t bytes = 0;
    void Add(size_t messageBytes) {
        ++messages;
        bytes += messageBytes;
    }
    void Add(const Traffic& other) {
        messages += other.messages;
        bytes += other.bytes;
    }
    double Messages() const { return static_cast<double>(messages); }
    double Bytes() const { return static_cast<double>(bytes); }
};

struct SwarmResult {
    int connections = 0;          // in their rooms when the streams started
    int missing = 0;              // not in a room by then
    std::map<int, int> refusals;  // by reason
    int closedEarly = 0;          // connections the relay closed before the end
    DelaysUs streamDelaysUs;      // the host's write to a follower's whole message
    DelaysUs padDelaysUs;         // a pad's Steer written to its FromPeer whole at the host
    // What each kind of client sent and got while the streams ran, of every room together.
    Traffic hostSent, hostGot, followersSent, followersGot, padsSent, padsGot;

    void Add(const SwarmResult& other);
};

SwarmResult RunSwarm(const SwarmPlan& plan);

// The same, the rooms shared out among `processes` forked processes (each its own context);
// `whileRunning` runs in this process meanwhile (to watch the relay, say).
SwarmResult RunSwarmInProcesses(const SwarmPlan& plan, int processes,
                                const std::function<void()>& whileRunning);
