/*
 * Plays rooms through a relay and pairs up timestamps to get the delays. MeasureHostDelays sets
 * the rooms up one after another on the calling thread, then starts eight threads a room: the
 * host, its keyboard, three pads and three followers. Each thread puts its stamps into vectors
 * that no other thread touches until all are joined; then the k-th stamp at one end is matched
 * with the k-th at the other. Followers and the keyboard thread stop by streamDone and hostDone,
 * which the host's thread sets in that order.
 */
#include "bench/network/host_delays.h"

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "bench/network/game_stream.h"
#include "net/message_codec.h"
#include "netplay/network_host.h"
#include "pc/keyboard/pad_steering.h"
#include "tests/support/relay_process.h"
#include "tests/support/shipped_steering_keys.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kPeers = 3;  // pads, and followers
constexpr auto kFullSpeedPushEvery = 40ms;
// At full speed a host publishes at most this many messages ahead of its slowest follower, so
// the delays are the path's and not a queue that grows without end.
constexpr uint64_t kFullSpeedAhead = 256;
// Once the stream stops, what is on its way still arrives within this.
constexpr auto kQuiet = 500ms;

using Times = std::vector<Clock::time_point>;

// Held through a unique_ptr, since its mutex and atomics cannot be moved and the threads keep
// references to it. padOfPlayer is filled by SetUp before the threads start and only read after
// that; keysPushed passes from the keyboard's thread to the host's under keysMutex.
struct Room {
    std::unique_ptr<NetworkHost> host;
    Keyboard keyboard;
    std::array<std::unique_ptr<net::RelayClient>, kPeers> pads, followers;
    std::map<uint8_t, int> padOfPlayer;
    Times published;
    std::array<Times, kPeers> pushed, keyArrived, followerGot;
    // The size of followerGot[i] as an atomic: the host's thread needs it during play and must not
    // read a vector that the follower's thread is growing.
    std::array<std::atomic<uint64_t>, kPeers> followerCount{};
    std::mutex keysMutex;
    std::deque<BiosKey> keysPushed;  // from the keyboard, for the stream's looks
    std::atomic<bool> streamDone{false};
    std::atomic<bool> hostDone{false};
};

// A peer in the room: the relay's Joined, and for a pad the host's Seat (the host serving the
// relay meanwhile).
std::string Join(Room& room, const net::RelayEndpoint& relay, net::Role role,
                 std::unique_ptr<net::RelayClient>& client) {
    client = ConnectTo(relay);
    if (!client) return "a peer cannot connect";
    if (!SendMessage(*client, net::Join{room.host->Code(), role, 0, {}})) return "no join";
    const auto joined = ReceiveMessage(*client);
    if (!joined || !std::holds_alternative<net::Joined>(*joined)) return "not joined";
    return {};
}

std::string SetUp(Room& room, const net::RelayEndpoint& relay) {
    auto opened = NetworkHost::Open(relay, ShippedSteeringKeys());
    if (!opened) return opened.error();
    room.host = std::move(*opened);
    // The pads first, so they take the seats.
    for (int i = 0; i < kPeers; ++i) {
        if (auto failed = Join(room, relay, net::Role::Pad, room.pads[i]); !failed.empty())
            return failed;
        // The host has no thread of its own yet, so it must be served here, between the pad's join
        // and the wait for its Seat.
        room.host->Serve(room.keyboard, 100ms);
        const auto seat = ReceiveMessage(*room.pads[i]);
        if (!seat || !std::holds_alternative<net::Seat>(*seat)) return "a pad got no seat";
        // The seat's player number comes from the host and need not equal the pad's index, so the
        // pairing is kept for PadOf.
        room.padOfPlayer[std::get<net::Seat>(*seat).player] = i;
    }
    for (int i = 0; i < kPeers; ++i)
        if (auto failed = Join(room, relay, net::Role::Follower, room.followers[i]);
            !failed.empty())
            return failed;
    room.host->Serve(room.keyboard, 100ms);
    return {};
}

// The pad seated on a player, from the key word its push became.
std::optional<int> PadOf(const Room& room, BiosKey key) {
    // These must be the keys NetworkHost::Open was given in SetUp, or no word would match. A key
    // that belongs to no seated pad gives nullopt.
    const SteeringKeys keys = ShippedSteeringKeys();
    for (const auto& [player, pad] : room.padOfPlayer)
        for (int direction = 1; direction <= 4; ++direction)
            if (PadKeyWord(keys[player][direction], direction) == key) return pad;
    return std::nullopt;
}

uint64_t SlowestFollower(const Room& room) {
    uint64_t slowest = UINT64_MAX;
    for (const auto& count : room.followerCount) slowest = std::min(slowest, count.load());
    return slowest;
}

void RunHost(Room& room, StreamPace pace, Clock::time_point end, uint64_t messages) {
    std::mt19937 random(std::random_device{}());
    // Stamped before Publish, so the delay includes the time Publish takes. GameStream publishes
    // Start from its constructor, which makes Start the first entry of published at either pace.
    GameStream stream([&](const net::Message& message) {
        room.published.push_back(Clock::now());
        room.host->Publish(message);
    });
    if (pace == StreamPace::Game) {
        std::deque<BiosKey> waiting;
        auto nextFrame = Clock::now() + GameStream::kFrame;
        auto nextOwnPush = Clock::now() + NextPushIn(random);
        while (Clock::now() < end) {
            // The cast drops fractions of a millisecond: with 0.6 ms left it serves for 0 ms, and
            // the check below loops until the frame is really due.
            room.host->Serve(room.keyboard, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                nextFrame - Clock::now()));
            if (Clock::now() < nextFrame) continue;
            {
                // Held just long enough to move the keys over. Keys a frame's three looks do not
                // take stay in waiting for the next frame.
                std::lock_guard lock(room.keysMutex);
                waiting.insert(waiting.end(), room.keysPushed.begin(), room.keysPushed.end());
                room.keysPushed.clear();
            }
            for (; nextOwnPush <= nextFrame; nextOwnPush += NextPushIn(random))
                waiting.push_back(kHostsOwnKey);
            stream.Frame(waiting);
            // Advanced from the planned time, not from now, so a late frame is caught up and the
            // rate does not drift.
            nextFrame += GameStream::kFrame;
        }
    } else {
        // Starts at 1 because Start, already published, is message 0.
        for (uint64_t i = 1; i < messages; ++i) {
            // With 1,000 messages at the slowest follower, message 1,255 goes out and 1,256 waits.
            // Serving while it waits keeps the pads' pushes moving.
            while (i >= SlowestFollower(room) + kFullSpeedAhead)
                room.host->Serve(room.keyboard, 0ms);
            room.published.push_back(Clock::now());
            room.host->Publish(FullSpeedMessage(i));
            room.host->Serve(room.keyboard, 0ms);
        }
    }
    // Set after the last Publish. The host then serves on for kQuiet so that pushes still on their
    // way reach the keyboard before hostDone lets its thread end.
    room.streamDone = true;
    room.host->Serve(room.keyboard, kQuiet);
    room.hostDone = true;
}

void RunKeyboard(Room& room) {
    while (!room.hostDone) {
        // The time limit lets the loop notice hostDone when no key comes.
        room.keyboard.WaitFor(20ms);
        while (const auto key = room.keyboard.Take()) {
            // Stamped before PadOf and the lock, so neither the search nor a wait for the mutex
            // counts as delay.
            const auto now = Clock::now();
            if (const auto pad = PadOf(room, *key)) room.keyArrived[*pad].push_back(now);
            std::lock_guard lock(room.keysMutex);
            room.keysPushed.push_back(*key);
        }
    }
}

void RunPad(Room& room, int i, StreamPace pace, Clock::time_point end) {
    std::mt19937 random(std::random_device{}());
    auto next = Clock::now();
    auto nextPing = Clock::now() + kPingEvery;
    uint8_t direction = 1;
    // At full speed the number of messages sets the length, not the clock: `end` may be past
    // already, as the caller can pass a length of 0.
    while (pace == StreamPace::Game ? Clock::now() < end : !room.streamDone) {
        std::this_thread::sleep_until(next);
        room.pushed[i].push_back(Clock::now());
        room.pads[i]->Send(net::Encode(net::Steer{direction}));
        direction = static_cast<uint8_t>(direction % 4 + 1);
        // Added to the planned time, so the time a Send takes does not slow the rate of pushes.
        next += pace == StreamPace::Game ? NextPushIn(random) : kFullSpeedPushEvery;
        if (Clock::now() >= nextPing) {
            room.pads[i]->Send(net::Encode(net::Ping{1}));
            nextPing += kPingEvery;
        }
    }
}

void RunFollower(Room& room, int i) {
    auto nextPing = Clock::now() + kPingEvery;
    for (;;) {
        // The short wait during the stream lets the loop come round for pings and for streamDone.
        const auto bytes = room.followers[i]->Receive(room.streamDone ? kQuiet : 50ms);
        const auto now = Clock::now();
        // Other messages must not be stamped: one extra entry would shift the pairing of all that
        // follow it.
        if (bytes && !bytes->empty() && IsStreamMessage((*bytes)[0])) {
            room.followerGot[i].push_back(now);
            ++room.followerCount[i];
        }
        if (!bytes && room.streamDone) return;
        if (now >= nextPing) {
            room.followers[i]->Send(net::Encode(net::Ping{1}));
            nextPing += kPingEvery;
        }
    }
}

// The k-th of `to` with the k-th of `from`: each connection keeps its messages' order.
void AddDelays(const Times& from, const Times& to, DelaysUs& delays) {
    // Stamps at the end without a partner are left out. A message lost in the middle would pair
    // the later ones wrongly, so the pads must stay below the host's limit.
    for (size_t k = 0; k < std::min(from.size(), to.size()); ++k)
        delays.push_back(MicrosecondsBetween(from[k], to[k]));
}

}  // namespace

HostDelays MeasureHostDelays(const net::RelayEndpoint& relay, int rooms, StreamPace pace,
                             std::chrono::milliseconds length, uint64_t messages) {
    HostDelays delays;
    std::vector<std::unique_ptr<Room>> all;
    for (int r = 0; r < rooms; ++r) {
        all.push_back(std::make_unique<Room>());
        delays.failure = SetUp(*all.back(), relay);
        // No thread has started yet, so returning here just drops the rooms.
        if (!delays.failure.empty()) return delays;
    }
    // Taken after the set-up of all rooms, so that joining does not use up the playing time.
    const auto end = Clock::now() + length;
    std::vector<std::thread> threads;
    for (auto& room : all) {
        threads.emplace_back(RunHost, std::ref(*room), pace, end, messages);
        threads.emplace_back(RunKeyboard, std::ref(*room));
        for (int i = 0; i < kPeers; ++i) {
            threads.emplace_back(RunPad, std::ref(*room), i, pace, end);
            threads.emplace_back(RunFollower, std::ref(*room), i);
        }
    }
    for (auto& thread : threads) thread.join();
    for (auto& room : all) {
        // From the first publish to the last, without the quiet time after. A room that publishes
        // 20,000 messages in 2 s adds 10,000 to the rate.
        const std::chrono::duration<double> publishing =
            room->published.back() - room->published.front();
        delays.streamPerSecond += static_cast<double>(room->published.size()) / publishing.count();
        for (int i = 0; i < kPeers; ++i) {
            AddDelays(room->published, room->followerGot[i], delays.streamUs);
            AddDelays(room->pushed[i], room->keyArrived[i], delays.padUs);
        }
    }
    return delays;
}
