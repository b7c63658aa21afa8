#include "netplay/network_host.h"

#include <cstdlib>
#include <variant>

#include "host/random_bytes.h"
#include "net/message_codec.h"

void NetworkHost::Serve(Keyboard& keyboard, std::chrono::milliseconds timeout) {
    // A host that publishes nothing for a while (its program waits for a key) is kept in.
    client_->KeepAlive();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        PublishLags(std::chrono::steady_clock::now());
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const auto bytes = client_->Receive(std::max(left, std::chrono::milliseconds(0)));
        if (!bytes) return;
        // The relay's own messages are trusted no further than a peer's: one that does not
        // decode is left alone.
        if (const auto message = net::DecodeReceived(bytes)) Handle(*message, keyboard);
    }
}

void NetworkHost::Handle(const net::Message& message, Keyboard& keyboard) {
    if (const auto* joined = std::get_if<net::PeerJoined>(&message)) {
        // Without random bytes no new seat gets a token nobody can guess: the peer watches.
        net::SlotToken fresh{};
        if (!FillRandom(fresh)) return;
        if (const auto seat = pads_.Seat(joined->peer, joined->player, joined->token, fresh))
            ToPeer(joined->peer, *seat);
    } else if (const auto* left = std::get_if<net::PeerLeft>(&message)) {
        pads_.Leave(left->peer);
    } else if (const auto* from = std::get_if<net::FromPeer>(&message)) {
        const RemotePads::Reply reply =
            pads_.Take(from->peer, from->message, RemotePads::Clock::now());
        if (reply.drop) {
            pads_.Leave(from->peer);
            client_->Send(net::Encode(net::DropPeer{from->peer}));
            return;
        }
        if (reply.key) keyboard.Push(*reply.key);  // a full buffer drops it, as the BIOS did
        if (reply.pong) ToPeer(from->peer, net::Pong{*reply.pong});
    }
}

void NetworkHost::ToPeer(uint32_t peer, const net::Message& message) {
    client_->Send(net::Encode(net::ToPeer{peer, net::Encode(message)}));
}

void NetworkHost::PublishLags(std::chrono::steady_clock::time_point now) {
    if (!streaming_) return;
    for (int player = 2; player <= 4; ++player) {
        const std::optional<uint16_t> lagMs = pads_.LagMs(player);
        PublishedLag& published = publishedLags_[static_cast<size_t>(player)];
        const bool changed = lagMs.has_value() != published.lagMs.has_value() ||
                             (lagMs && std::abs(*lagMs - *published.lagMs) >= kLagStepMs);
        if (!changed && !(lagMs && now - published.at >= kLagRepeat)) continue;
        published = PublishedLag{lagMs, now};
        client_->Send(net::Encode(
            net::Lag{static_cast<uint8_t>(player), lagMs.value_or(net::kLagUnknownMs)}));
    }
}

bool NetworkHost::Publish(const net::Message& message) {
    if (std::holds_alternative<net::Start>(message)) streaming_ = true;
    if (std::holds_alternative<net::End>(message)) streaming_ = false;
    return client_->Send(net::Encode(message));
}
