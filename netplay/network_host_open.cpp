// NetworkHost::Open, over the process's own connection to a relay (libwebsockets): built only
// where that connection is.
#include <variant>

#include "net/message_codec.h"
#include "netplay/network_host.h"

namespace {

// Given to Connect and afresh to Receive, so a slow connection does not shorten the wait for the
// answer.
constexpr std::chrono::seconds kRelayAnswer{10};

}  // namespace

// Connects, sends Open and reads one message as the answer; whatever comes but Opened makes the
// call fail, with no second read.
Expected<std::unique_ptr<NetworkHost>> NetworkHost::Open(const net::RelayEndpoint& relay,
                                                         const SteeringKeys& keys) {
    auto client = net::RelayClient::Connect(relay, kRelayAnswer);
    if (!client) return Failure{client.error()};
    if (!(*client)->Send(net::Encode(net::Open{})))
        return Failure{"the relay closed the connection"};
    const auto answer = net::DecodeReceived((*client)->Receive(kRelayAnswer));
    // An absent answer is tested first, as it must not be dereferenced.
    if (const auto* opened = answer ? std::get_if<net::Opened>(&*answer) : nullptr)
        return Over(std::move(*client), keys, *opened);
    return Failure{answer && std::holds_alternative<net::Refused>(*answer)
                       ? "the relay refused a room"
                       : "no room from the relay"};
}
