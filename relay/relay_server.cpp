#include "relay/relay_server.h"

#include <libwebsockets.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "host/random_bytes.h"
#include "net/host_port.h"
#include "net/messages.h"
#include "relay/client_reads.h"
#include "relay/listen_address.h"

namespace relay {
namespace {

// What the relay keeps of a connection with the library's: its number, when it came and when
// it last sent something.
struct Session {
    ConnectionId id = 0;
    Clock::time_point since{};
    Clock::time_point heard{};
};

// A message as it comes in frames and pieces of frames.
struct Incoming {
    std::vector<uint8_t> bytes;
    bool oversize = false;
    bool text = false;
    bool started = false;
};

// Random bytes for the rooms; a failure is told to the operator, the room refused.
Expected<void> RandomForRooms(std::span<uint8_t> bytes) {
    Expected<void> filled = FillRandom(bytes);
    if (!filled)
        std::fprintf(stderr, "kxrelay: no random bytes for a room: %s\n", filled.error().c_str());
    return filled;
}

// The most bytes one write hands the library: every message waiting for a connection, up to
// this, goes out in one send.
constexpr size_t kWriteBytes = 64 * 1024;
// The log's lines in one second, beyond which they are counted rather than written, so that a
// flood of refusals does not fill the operator's disk.
constexpr int kLogLinesPerSecond = 100;

// A binary WebSocket frame's header for a message of `size` bytes (at most 65535), as a
// server sends it (unmasked): its length.
size_t FrameHeader(uint8_t* out, size_t size) {
    out[0] = 0x82;  // the final frame of a binary message
    if (size < 126) {
        out[1] = static_cast<uint8_t>(size);
        return 2;
    }
    out[1] = 126;
    out[2] = static_cast<uint8_t>(size >> 8);
    out[3] = static_cast<uint8_t>(size);
    return 4;
}

PeerAddress PeerOf(lws* wsi) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(lws_get_socket_fd(wsi), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        address.ss_family = AF_UNSPEC;
    return PeerAddressOf(address);
}

class RelayServer {
  public:
    explicit RelayServer(const RelayOptions& options)
        : options_(options),
          rooms_(options.limits, RandomForRooms, [this](const std::string& line) { Log(line); }),
          writing_(LWS_PRE + kWriteBytes) {}

    bool Tls() const { return options_.certPath.has_value(); }

    bool OriginAllowed(lws* wsi) const {
        const int length = lws_hdr_total_length(wsi, WSI_TOKEN_ORIGIN);
        if (length <= 0) return true;  // not a browser
        std::string origin(static_cast<size_t>(length) + 1, '\0');
        if (lws_hdr_copy(wsi, origin.data(), length + 1, WSI_TOKEN_ORIGIN) != length) return false;
        origin.resize(static_cast<size_t>(length));
        return std::find(options_.allowedOrigins.begin(), options_.allowedOrigins.end(), origin) !=
               options_.allowedOrigins.end();
    }

    void Established(lws* wsi, Session* session) {
        const ConnectionId id = ++lastId_;
        session->id = id;
        session->since = session->heard = Clock::now();
        wsis_[id] = wsi;
        rooms_.Connected(id, ClientOf(wsi));
        WakeAll();
    }

    void Receive(lws* wsi, Session* session, const uint8_t* data, size_t length) {
        const ConnectionId id = session->id;
        session->heard = Clock::now();
        Incoming& in = incoming_[id];
        if (!in.started) {
            in = Incoming{};
            in.started = true;
            in.text = !lws_frame_is_binary(wsi);
        }
        if (!in.oversize && in.bytes.size() + length <= net::kMaxMessageBytes) {
            in.bytes.insert(in.bytes.end(), data, data + length);
        } else if (!in.oversize) {
            // Refused at once: the rest of it is not worth reading.
            in.oversize = true;
            rooms_.Refuse(id, net::RefusalReason::TooLarge,
                          "a message beyond " + std::to_string(net::kMaxMessageBytes) + " bytes");
        }
        if (lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0) {
            if (in.text)
                rooms_.Refuse(id, net::RefusalReason::BadMessage, "a text message");
            else if (!in.oversize)
                rooms_.Received(id, in.bytes, session->heard);
            in = Incoming{};
        }
        WakeAll();
    }

    // Writes every message waiting for the connection, up to kWriteBytes, in one send: each
    // its own WebSocket message, framed here. Closes a refused connection once it has had its
    // refusal.
    int Writeable(lws* wsi, ConnectionId id) {
        if (rooms_.ToClose(id)) {
            lws_close_reason(wsi, LWS_CLOSE_STATUS_POLICY_VIOLATION, nullptr, 0);
            return -1;
        }
        uint8_t* const start = writing_.data() + LWS_PRE;
        size_t used = 0;
        const bool more = rooms_.TakeWaiting(id, [&](std::span<const uint8_t> message) {
            uint8_t header[4];
            const size_t headerBytes = FrameHeader(header, message.size());
            if (used + headerBytes + message.size() > kWriteBytes) return false;
            std::copy_n(header, headerBytes, start + used);
            std::copy(message.begin(), message.end(), start + used + headerBytes);
            used += headerBytes + message.size();
            return true;
        });
        // Raw: the frames are whole already. What the socket does not take now, the library
        // keeps and sends before it calls this again.
        if (used > 0 && lws_write(wsi, start, used, LWS_WRITE_RAW) < static_cast<int>(used))
            return -1;
        if (more || rooms_.ToClose(id)) lws_callback_on_writable(wsi);
        return 0;
    }

    void Closed(ConnectionId id) {
        wsis_.erase(id);
        incoming_.erase(id);
        rooms_.Closed(id, Clock::now());
        WakeAll();
    }

    // Closes the rooms whose host stayed away too long, and the connections idle too long:
    // checked here rather than by a timeout of the library's each message renews, which costs
    // a walk over every connection's timer.
    void Sweep() {
        const auto now = Clock::now();
        if (leftOut_ > 0)
            std::fprintf(stderr, "kxrelay: %d more lines left out in the last second\n", leftOut_);
        logLines_ = leftOut_ = 0;
        rooms_.Sweep(now);
        const auto toJoin = std::min(options_.idle, RelayOptions::kJoinSeconds);
        for (const auto& [id, wsi] : wsis_) {
            const auto* session = static_cast<const Session*>(lws_wsi_user(wsi));
            const bool idle = rooms_.InRoom(id) ? now - session->heard >= options_.idle
                                                : now - session->since >= toJoin;
            if (idle) lws_set_timeout(wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
        }
        WakeAll();
    }

  private:
    // Where a connection came from: its peer, or the client a trusted proxy names (the last
    // address of its X-Forwarded-For header); the proxy's own address when it names none.
    PeerAddress ClientOf(lws* wsi) const {
        PeerAddress peer = PeerOf(wsi);
        if (!options_.proxy || peer.text != *options_.proxy) return peer;
        const int length = lws_hdr_total_length(wsi, WSI_TOKEN_X_FORWARDED_FOR);
        if (length <= 0) return peer;
        std::string header(static_cast<size_t>(length) + 1, '\0');
        if (lws_hdr_copy(wsi, header.data(), length + 1, WSI_TOKEN_X_FORWARDED_FOR) != length)
            return peer;
        header.resize(static_cast<size_t>(length));
        const size_t comma = header.rfind(',');
        const auto client = PeerAddressOf(
            std::string_view(header).substr(comma == std::string::npos ? 0 : comma + 1));
        return client ? *client : peer;
    }

    void Log(const std::string& line) {
        if (++logLines_ > kLogLinesPerSecond) {
            ++leftOut_;
            return;
        }
        std::fprintf(stderr, "kxrelay: %s\n", line.c_str());
    }

    void WakeAll() {
        for (ConnectionId id : rooms_.TakeWoken())
            if (const auto it = wsis_.find(id); it != wsis_.end())
                lws_callback_on_writable(it->second);
    }

    const RelayOptions& options_;
    RelayRooms rooms_;
    ConnectionId lastId_ = 0;
    std::unordered_map<ConnectionId, lws*> wsis_;
    std::unordered_map<ConnectionId, Incoming> incoming_;
    std::vector<uint8_t> writing_;  // LWS_PRE, then the frames of one write
    int logLines_ = 0;              // written in this second
    int leftOut_ = 0;               // not written in this second
};

RelayServer* ServerOf(lws* wsi) {
    return static_cast<RelayServer*>(lws_context_user(lws_get_context(wsi)));
}

int Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t length) {
    auto* session = static_cast<Session*>(user);
    switch (reason) {
        case LWS_CALLBACK_FILTER_NETWORK_CONNECTION: {
            // A client at the network's level: the frames it sends are checked from its first
            // byte on.
            const auto* accepted = static_cast<const lws_filter_network_conn_args*>(user);
            CheckClientReads(accepted->accept_fd, ServerOf(wsi)->Tls());
            break;
        }
        case LWS_CALLBACK_WSI_DESTROY:
            StopCheckingClientReads(lws_get_socket_fd(wsi));
            break;
        case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
            return ServerOf(wsi)->OriginAllowed(wsi) ? 0 : 1;
        case LWS_CALLBACK_ESTABLISHED:
            ServerOf(wsi)->Established(wsi, session);
            break;
        case LWS_CALLBACK_RECEIVE:
            ServerOf(wsi)->Receive(wsi, session, static_cast<const uint8_t*>(in), length);
            break;
        case LWS_CALLBACK_SERVER_WRITEABLE:
            return ServerOf(wsi)->Writeable(wsi, session->id);
        case LWS_CALLBACK_CLOSED:
            ServerOf(wsi)->Closed(session->id);
            break;
        default:
            break;
    }
    return 0;
}

// Sweeps the rooms once a second, and ends the event loop once a stop is asked for.
struct SweepTimer {
    lws_sorted_usec_list_t sul{};  // first, so the timer's callback finds the rest
    lws_context* context = nullptr;
    RelayServer* server = nullptr;
    const std::atomic<bool>* stop = nullptr;
};

void SweepNow(lws_sorted_usec_list_t* sul) {
    auto* timer = reinterpret_cast<SweepTimer*>(sul);
    if (timer->stop->load()) {
        lws_context_destroy(timer->context);  // within the loop: the loop ends
        return;
    }
    timer->server->Sweep();
    lws_sul_schedule(timer->context, 0, &timer->sul, SweepNow, LWS_US_PER_SEC);
}

}  // namespace

int RunRelay(const RelayOptions& options, const std::atomic<bool>& stop) {
    const auto address = CheckListenAddress(options.address);
    if (!address) {
        std::fprintf(stderr, "kxrelay: cannot listen on %s: %s\n",
                     HostPortText(options.address, options.port).c_str(), address.error().c_str());
        return 2;
    }
    lws_set_log_level(LLL_ERR, nullptr);
    RelayServer server(options);
    const lws_protocols protocols[] = {
        {"kormivex", Callback, sizeof(Session), net::kMaxMessageBytes, 0, nullptr, 0},
        {nullptr, nullptr, 0, 0, 0, nullptr, 0},  // the end of the list
    };
    lws_context_creation_info info{};
    // The library binds an address given as its interface; an IPv4 one only on an IPv4
    // socket (on its IPv6 one it would bind every address).
    info.iface = address->numeric.c_str();
    info.port = options.port;
    info.protocols = protocols;
    info.user = &server;
    info.gid = -1;
    info.uid = -1;
    // libev's loop (epoll), whose cost does not grow with the connections as poll()'s does.
    info.options = LWS_SERVER_OPTION_LIBEV;
    if (!address->ipv6) info.options |= LWS_SERVER_OPTION_DISABLE_IPV6;
    const bool tls = options.certPath.has_value();
    if (tls) {
        info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        info.ssl_cert_filepath = options.certPath->c_str();
        info.ssl_private_key_filepath = options.keyPath->c_str();
    }
    lws_context* context = lws_create_context(&info);
    lws_vhost* vhost = context ? lws_get_vhost_by_name(context, "default") : nullptr;
    if (!vhost) {
        std::fprintf(stderr, "kxrelay: cannot listen on %s%s\n",
                     HostPortText(address->numeric, options.port).c_str(),
                     tls ? " with that certificate and key" : "");
        if (context) lws_context_destroy(context);
        return 1;
    }
    std::fprintf(stderr, "kxrelay: listening on %s://%s/\n", tls ? "wss" : "ws",
                 HostPortText(address->numeric, lws_get_vhost_listen_port(vhost)).c_str());
    std::fflush(stderr);

    SweepTimer timer{{}, context, &server, &stop};
    lws_sul_schedule(context, 0, &timer.sul, SweepNow, LWS_US_PER_SEC);
    // The event loop runs until the sweep ends it.
    lws_service(context, 0);
    lws_context_destroy(context);
    return 0;
}

}  // namespace relay
