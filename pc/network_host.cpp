/*
 * Serve takes messages from the client until none comes in time, and Handle acts on each: joins
 * and departures change the seats in pads_, and a peer's message may yield a key for the keyboard,
 * a pong or its removal. Replies to one peer go wrapped through ToPeer, while Publish sends a
 * message as it is.
 */
#include "pc/network_host.h"

#include <variant>

#include "host/random_bytes.h"
#include "net/message_codec.h"

void NetworkHost::Serve(Keyboard& keyboard, std::chrono::milliseconds timeout) {
    // One deadline for the whole call, so a message that arrives does not restart the timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Past the deadline the wait is clamped to zero, and the loop ends once Receive gives
        // nothing.
        const auto bytes = client_->Receive(std::max(left, std::chrono::milliseconds(0)));
        if (!bytes) return;
        // The relay's own messages are trusted no further than a peer's: one that does not
        // decode is left alone.
        if (const auto message = net::DecodeOrNone(bytes)) Handle(*message, keyboard);
    }
}

void NetworkHost::Handle(const net::Message& message, Keyboard& keyboard) {
    if (const auto* joined = std::get_if<net::PeerJoined>(&message)) {
        net::SlotToken fresh{};
        FillRandom(fresh);
        if (const auto seat = pads_.Seat(joined->peer, joined->player, joined->token, fresh))
            ToPeer(joined->peer, *seat);
    } else if (const auto* left = std::get_if<net::PeerLeft>(&message)) {
        pads_.Leave(left->peer);
    } else if (const auto* from = std::get_if<net::FromPeer>(&message)) {
        const RemotePads::Reply reply =
            pads_.Take(from->peer, from->message, RemotePads::Clock::now());
        // A dropped peer loses its seat first, and any key or pong in the same reply is ignored.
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

bool NetworkHost::Publish(const net::Message& message) {
    return client_->Send(net::Encode(message));
}
