#pragma once
// One connection to a relay, over libwebsockets (in relay_client.cpp, which alone sees it). It
// never makes its caller wait on the network: a thread of the connection's own (its pump)
// sends what Send queued and takes what comes, which Receive hands out. Messages go out and
// come in whole; one beyond kMaxMessageBytes from the relay ends the connection.
//
// Both ways are bounded in the bytes the waiting messages really hold (kept one after another,
// each after its length): past kMaxQueuedBytes waiting to go, the relay has stopped taking
// what is sent, and the connection is lost (it closes at once and says why); past
// kMaxQueuedBytes come and not yet taken, the pump stops reading until some are taken, and the
// relay holds the rest.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/expected.h"
#include "net/relay_link.h"
#include "net/relay_url.h"

namespace net {

struct RelayEndpoint {
    std::string host = "127.0.0.1";
    int port = 7777;
    bool tls = false;
    // With tls: the certificate (or its authority) to trust, besides the system's.
    std::optional<std::string> caFile;
    // The Origin header to send, as a browser's page would; none sends none.
    std::optional<std::string> origin;
};

// The endpoint at `relay`, without a certificate or an Origin of its own.
inline RelayEndpoint EndpointOf(const RelayAddress& relay) {
    RelayEndpoint endpoint;
    endpoint.host = relay.host;
    endpoint.port = relay.port;
    endpoint.tls = relay.tls;
    return endpoint;
}

class RelayClient final : public RelayLink {
  public:
    static constexpr size_t kMaxQueuedBytes = size_t{1} << 20;
    // How long closing in order waits for what waits to go out, and then for the relay to
    // close its side.
    static constexpr std::chrono::seconds kCloseTimeout{5};

    // Connects within `timeout`; or why not, when the relay cannot be reached or refuses the
    // connection.
    static Expected<std::unique_ptr<RelayClient>> Connect(const RelayEndpoint& endpoint,
                                                          std::chrono::milliseconds timeout);
    // Closes in order, as CloseInOrder does.
    ~RelayClient() override;
    RelayClient(const RelayClient&) = delete;
    RelayClient& operator=(const RelayClient&) = delete;

    std::optional<std::vector<uint8_t>> Receive(std::chrono::milliseconds timeout) override;
    bool Closed() const override;
    std::string ClosedWhy() const override;
    // Half-closes once all that waits has gone, and reads until the relay closes too: closing
    // at once would reset the connection if bytes had come in unread, and what was still on
    // its way (a stream's End, resent after a loss) would die with it.
    void CloseInOrder() override;

  private:
    class Connection;  // the pump and the library's connection: relay_client.cpp's
    explicit RelayClient(std::unique_ptr<Connection> connection);
    bool SendMessage(std::span<const uint8_t> bytes) override;

    std::unique_ptr<Connection> connection_;
};

}  // namespace net
