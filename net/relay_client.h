#pragma once
// One connection to a relay on libwebsockets, served on the caller's thread: each call runs
// the connection until what it waits for happens or its time is up. Messages go out and come
// in whole; one beyond kMaxMessageBytes from the relay ends the connection.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/relay_link.h"
#include "net/relay_url.h"

struct lws;
struct lws_context;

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
    // Connects within `timeout`; none, with the reason in `why`, when the relay cannot be
    // reached or refuses the connection.
    static std::unique_ptr<RelayClient> Connect(const RelayEndpoint& endpoint,
                                                std::chrono::milliseconds timeout,
                                                std::string& why);
    ~RelayClient() override;
    RelayClient(const RelayClient&) = delete;
    RelayClient& operator=(const RelayClient&) = delete;

    std::optional<std::vector<uint8_t>> Receive(std::chrono::milliseconds timeout) override;
    bool Closed() const override { return closed_; }

    // For the libwebsockets callback.
    int Event(lws* wsi, int reason, const void* in, size_t length);

  private:
    static constexpr std::chrono::seconds kSendTimeout{5};
    // How long closing waits for the relay to have read all and closed its side.
    static constexpr std::chrono::seconds kCloseTimeout{5};
    RelayClient() = default;
    // Sends within kSendTimeout; false when the connection closed first or the time ran out.
    bool SendMessage(std::span<const uint8_t> bytes) override;
    // Services the connection until `done()` or the deadline.
    template <typename Done>
    void ServiceUntil(Done done, std::chrono::milliseconds timeout);

    lws_context* context_ = nullptr;
    lws* wsi_ = nullptr;
    bool established_ = false;
    bool closed_ = false;
    std::string error_;
    std::deque<std::vector<uint8_t>> outbox_;
    std::deque<std::vector<uint8_t>> inbox_;
    std::vector<uint8_t> incoming_;
    bool incomingOversize_ = false;
};

}  // namespace net
