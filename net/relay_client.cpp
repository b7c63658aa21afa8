#include "net/relay_client.h"

#include <libwebsockets.h>
#include <sys/socket.h>

#include <algorithm>

#include "net/message_codec.h"
#include "net/messages.h"

namespace net {
namespace {

int Callback(lws* wsi, lws_callback_reasons reason, void*, void* in, size_t length) {
    auto* client = static_cast<RelayClient*>(lws_context_user(lws_get_context(wsi)));
    return client ? client->Event(wsi, reason, in, length) : 0;
}

const lws_protocols kProtocols[] = {
    {"kormivex", Callback, 0, kMaxMessageBytes, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},  // the end of the list
};

// Wakes the service loop at a deadline. The timer runs inside a service call, which would then
// wait on for the next event; cancelling the wait makes it return.
struct Deadline {
    lws_sorted_usec_list_t sul{};  // first, so the timer's callback finds the rest
    lws_context* context = nullptr;
    bool passed = false;
};

void DeadlinePassed(lws_sorted_usec_list_t* sul) {
    auto* deadline = reinterpret_cast<Deadline*>(sul);
    deadline->passed = true;
    lws_cancel_service(deadline->context);
}

}  // namespace

std::unique_ptr<RelayClient> RelayClient::Connect(const RelayEndpoint& endpoint,
                                                  std::chrono::milliseconds timeout,
                                                  std::string& why) {
    lws_set_log_level(LLL_ERR, nullptr);
    std::unique_ptr<RelayClient> client(new RelayClient);
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = kProtocols;
    info.user = client.get();
    info.gid = -1;
    info.uid = -1;
    info.options =
        LWS_SERVER_OPTION_JUST_USE_RAW_ORIGIN;  // the Origin as given, no http:// put in front
    if (endpoint.tls) {
        info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        if (endpoint.caFile) info.client_ssl_ca_filepath = endpoint.caFile->c_str();
    }
    client->context_ = lws_create_context(&info);
    if (!client->context_) {
        why = "cannot make a WebSocket context";
        return nullptr;
    }
    lws_client_connect_info connect{};
    connect.context = client->context_;
    connect.address = endpoint.host.c_str();
    connect.port = endpoint.port;
    connect.path = "/";
    connect.host = endpoint.host.c_str();
    connect.origin = endpoint.origin ? endpoint.origin->c_str() : nullptr;
    connect.protocol = kProtocols[0].name;
    connect.ssl_connection = endpoint.tls ? LCCSCF_USE_SSL : 0;
    connect.pwsi = &client->wsi_;
    if (!lws_client_connect_via_info(&connect)) {
        why = "cannot connect to " + endpoint.host + ":" + std::to_string(endpoint.port);
        return nullptr;
    }
    client->ServiceUntil([&] { return client->established_ || client->closed_; }, timeout);
    if (!client->established_) {
        why = client->error_.empty() ? "no answer from the relay in time" : client->error_;
        return nullptr;
    }
    return client;
}

RelayClient::~RelayClient() {
    // A lingering close: once the library has sent all it holds, the socket tells the relay
    // it is done (its FIN comes after every byte sent) and reads on until the relay closes
    // too. Closing at once would reset the connection if bytes had come in unread, and what
    // was still on its way (a stream's End, resent after a loss) would die with it.
    if (wsi_ && !closed_) {
        ServiceUntil([&] { return !lws_partial_buffered(wsi_) || closed_; }, kCloseTimeout);
        if (!closed_) {
            shutdown(lws_get_socket_fd(wsi_), SHUT_WR);
            ServiceUntil([&] { return closed_; }, kCloseTimeout);
        }
    }
    if (context_) lws_context_destroy(context_);
}

template <typename Done>
void RelayClient::ServiceUntil(Done done, std::chrono::milliseconds timeout) {
    Deadline deadline{{}, context_, false};
    lws_sul_schedule(context_, 0, &deadline.sul, DeadlinePassed,
                     std::chrono::duration_cast<std::chrono::microseconds>(timeout).count());
    while (!done() && !deadline.passed && lws_service(context_, 0) >= 0) {
    }
    lws_sul_cancel(&deadline.sul);
}

bool RelayClient::SendMessage(std::span<const uint8_t> bytes) {
    if (closed_) return false;
    outbox_.emplace_back(bytes.begin(), bytes.end());
    lws_callback_on_writable(wsi_);
    ServiceUntil([&] { return outbox_.empty() || closed_; }, kSendTimeout);
    return outbox_.empty();
}

std::optional<std::vector<uint8_t>> RelayClient::Receive(std::chrono::milliseconds timeout) {
    ServiceUntil([&] { return !inbox_.empty() || closed_; }, timeout);
    if (inbox_.empty()) return std::nullopt;
    std::vector<uint8_t> message = std::move(inbox_.front());
    inbox_.pop_front();
    return message;
}

int RelayClient::Event(lws* wsi, int reason, const void* in, size_t length) {
    switch (reason) {
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            established_ = true;
            break;
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
            error_ = in ? std::string(static_cast<const char*>(in), length) : "connection failed";
            closed_ = true;
            wsi_ = nullptr;
            break;
        case LWS_CALLBACK_CLIENT_CLOSED:
            closed_ = true;
            wsi_ = nullptr;
            break;
        case LWS_CALLBACK_CLIENT_RECEIVE: {
            const auto* data = static_cast<const uint8_t*>(in);
            if (incoming_.size() + length > kMaxMessageBytes) incomingOversize_ = true;
            if (!incomingOversize_) incoming_.insert(incoming_.end(), data, data + length);
            if (lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0) {
                if (incomingOversize_) return -1;
                inbox_.push_back(std::move(incoming_));
                incoming_.clear();
            }
            break;
        }
        case LWS_CALLBACK_CLIENT_WRITEABLE: {
            if (outbox_.empty()) break;
            const std::vector<uint8_t>& next = outbox_.front();
            std::vector<uint8_t> buffer(LWS_PRE + next.size());
            std::copy(next.begin(), next.end(), buffer.begin() + LWS_PRE);
            if (lws_write(wsi, buffer.data() + LWS_PRE, next.size(), LWS_WRITE_BINARY) <
                static_cast<int>(next.size()))
                return -1;
            outbox_.pop_front();
            if (!outbox_.empty()) lws_callback_on_writable(wsi);
            break;
        }
        default:
            break;
    }
    return 0;
}

}  // namespace net
