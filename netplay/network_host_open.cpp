// NetworkHost::Open, over the process's own connection to a relay (libwebsockets): built only
// where that connection is.
#include <variant>

#include "net/message_codec.h"
#include "netplay/network_host.h"

namespace {

constexpr std::chrono::seconds kRelayAnswer{10};

}  // namespace

std::unique_ptr<NetworkHost> NetworkHost::Open(const net::RelayEndpoint& relay,
                                               const SteeringKeys& keys, std::string& why) {
    auto client = net::RelayClient::Connect(relay, kRelayAnswer, why);
    if (!client) return nullptr;
    if (!client->Send(net::Encode(net::Open{}))) {
        why = "the relay closed the connection";
        return nullptr;
    }
    const auto answer = net::DecodeReceived(client->Receive(kRelayAnswer));
    if (const auto* opened = answer ? std::get_if<net::Opened>(&*answer) : nullptr)
        return Over(std::move(client), keys, *opened);
    why = answer && std::holds_alternative<net::Refused>(*answer) ? "the relay refused a room"
                                                                  : "no room from the relay";
    return nullptr;
}
