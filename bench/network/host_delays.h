#pragma once
// The delays of network play through the game's own parts and a relay: rooms of a NetworkHost
// (which publishes its stream and serves the relay into a Keyboard), three pads and three
// followers, each client on its own thread as the game's machines run them. Host to follower:
// from the host's Publish to the follower's Receive having the message. Pad to host: from the
// pad's Send of a Steer to the key word being in the host's keyboard, put there by Serve.

#include <chrono>
#include <string>

#include "bench/network/delay_figures.h"
#include "bench/network/relay_swarm.h"
#include "net/relay_client.h"

struct HostDelays {
    DelaysUs streamUs;
    DelaysUs padUs;
    double streamPerSecond = 0;  // published a second, of every room together
    std::string failure;         // why a room could not play, if one could not
};

// At the game's rate the rooms play for `length`; at full speed each host publishes
// `messages` stream messages back to back (at most 256 ahead of its slowest follower) while each
// pad pushes 25 times a second (below the host's limit of RemotePads::kMessagesPerSecond).
HostDelays MeasureHostDelays(const net::RelayEndpoint& relay, int rooms, StreamPace pace,
                             std::chrono::milliseconds length, uint64_t messages);
