#pragma once
// A host's stream at the game's own rate, made by the host's own StreamPublisher: frames of
// 25 ms with three looks at the keyboard each, so a run of empty looks goes every 10 frames,
// and a key taken at the next look after its push, by a read that looks for the break key
// twice first (ReadKey's own look, the BIOS read's). Players push at a human rate: one push
// every 250 to 750 ms. And what the benchmarks' hosts and followers share besides.

#include <chrono>
#include <deque>
#include <random>

#include "net/message_codec.h"
#include "netplay/stream_publisher.h"

class GameStream {
  public:
    static constexpr std::chrono::milliseconds kFrame{25};
    static constexpr int kLooksPerFrame = 3;

    // Publishes Start at once (no settings file: its bytes go only once).
    explicit GameStream(StreamPublisher::Publish publish) : publisher_(std::nullopt, publish) {}

    // One frame: its looks take the keys waiting, one a look, and find nothing after them.
    void Frame(std::deque<BiosKey>& keys) {
        for (int look = 0; look < kLooksPerFrame; ++look) {
            if (keys.empty()) {
                publisher_.FoundNoKey();
            } else {
                publisher_.FoundNoBreak(true);
                publisher_.FoundNoBreak(true);
                publisher_.KeyTaken(keys.front());
                keys.pop_front();
            }
        }
    }

  private:
    StreamPublisher publisher_;
};

// The time from one push of a player to its next, at a human rate.
inline std::chrono::milliseconds NextPushIn(std::mt19937& random) {
    return std::chrono::milliseconds(std::uniform_int_distribution<int>(250, 750)(random));
}

// Clients ping every 20 s (NETWORK.md), so the relay does not close them as idle.
inline constexpr std::chrono::seconds kPingEvery{20};

// The key words the host's own player and a remote pad's push give the stream.
inline constexpr BiosKey kHostsOwnKey{'w', 17};
inline constexpr BiosKey kPadsKey{'i', 23};

// The i-th message of a stream at full speed: NoKey and Key by turns.
inline net::Message FullSpeedMessage(uint64_t i) {
    return i % 2 ? net::Message{net::NoKey{30}} : net::Message{net::Key{'w', 17}};
}

inline bool IsStreamMessage(uint8_t type) {
    const auto kind = net::ClassOf(type);
    return kind && *kind == net::MessageClass::Stream;
}
