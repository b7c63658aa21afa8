#include "net/relay_client.h"

#include <libwebsockets.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "net/messages.h"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

// Messages one after another in one run of bytes, each after its length, so that what a queue
// holds is what it says: its messages' bytes and four more each (and, at its two ends, what is
// left of the deque's blocks).
class MessageQueue {
  public:
    static constexpr size_t kLengthBytes = 4;
    static size_t HeldBytesOf(size_t length) { return kLengthBytes + length; }

    bool Empty() const { return bytes_.empty(); }
    size_t HeldBytes() const { return bytes_.size(); }
    void Push(std::span<const uint8_t> message) {
        for (size_t i = 0; i < kLengthBytes; ++i)
            bytes_.push_back(static_cast<uint8_t>(message.size() >> (8 * i)));
        bytes_.insert(bytes_.end(), message.begin(), message.end());
    }
    // Takes the first message off into `out`, after `room` bytes of its own.
    void Pop(std::vector<uint8_t>& out, size_t room) {
        size_t length = 0;
        for (size_t i = 0; i < kLengthBytes; ++i) length |= size_t{bytes_[i]} << (8 * i);
        const auto first = bytes_.begin() + kLengthBytes;
        out.resize(room + length);
        std::copy(first, first + static_cast<std::ptrdiff_t>(length),
                  out.begin() + static_cast<std::ptrdiff_t>(room));
        bytes_.erase(bytes_.begin(), first + static_cast<std::ptrdiff_t>(length));
    }

  private:
    std::deque<uint8_t> bytes_;
};

// The most messages one turn of writing sends, so that reading has its turns.
constexpr int kWritesAtOnce = 64;

}  // namespace

// The library's connection and the pump that serves it. Only the pump calls the library (but
// for the context's making before the pump starts and its end after the pump has ended); the
// other threads share the queues, under mutex_, and wake the pump with lws_cancel_service,
// which any thread may call.
class RelayClient::Connection {
  public:
    static Expected<std::unique_ptr<Connection>> Open(const RelayEndpoint& endpoint,
                                                      std::chrono::milliseconds timeout);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Send(std::span<const uint8_t> bytes);
    std::optional<std::vector<uint8_t>> Receive(std::chrono::milliseconds timeout);
    bool Closed() const {
        const std::lock_guard lock(mutex_);
        return closed_;
    }
    std::string Why() const {
        const std::lock_guard lock(mutex_);
        return why_;
    }
    void CloseInOrder();

  private:
    // Wakes the pump when the time comes for its next step of closing. The timer runs inside a
    // service call, which would then wait on for the next event; cancelling the wait makes it
    // return.
    struct Timer {
        lws_sorted_usec_list_t sul{};  // first, so the timer's callback finds the rest
        lws_context* context = nullptr;
    };

    Connection() = default;
    static int Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t length);
    static void TimerPassed(lws_sorted_usec_list_t* sul);
    static const lws_protocols kProtocols[];

    // The pump's.
    void Pump();
    int Event(lws* wsi, lws_callback_reasons reason, void* in, size_t length);
    int WriteWaiting(lws* wsi);
    void Arrived(std::span<const uint8_t> message);
    void Ended(const std::string& why);
    void WakeAt(Clock::time_point at);
    // Under mutex_: the connection is lost, and closes at once.
    void Drop(const std::string& why);

    lws_context* context_ = nullptr;
    lws* wsi_ = nullptr;  // none once the library has closed it
    std::thread pump_;
    Timer timer_;
    std::vector<uint8_t> incoming_;  // a message as its pieces come
    bool incomingOversize_ = false;
    std::vector<uint8_t> outgoing_;  // the message being written, after the library's room

    mutable std::mutex mutex_;
    std::condition_variable changed_;  // opened, a message came, closed, the pump ended
    MessageQueue outbox_;
    MessageQueue inbox_;
    bool readingHeld_ = false;  // the pump reads nothing until the inbox has room
    bool established_ = false;  // the relay took the connection
    bool closed_ = false;       // nothing more goes out
    bool closing_ = false;      // closing in order
    bool dropping_ = false;     // closing at once
    bool pumped_ = false;       // the pump has ended
    std::string why_;
};

const lws_protocols RelayClient::Connection::kProtocols[] = {
    {"kormivex", &Connection::Callback, 0, kMaxMessageBytes, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},  // the end of the list
};

int RelayClient::Connection::Callback(lws* wsi, lws_callback_reasons reason, void*, void* in,
                                      size_t length) {
    auto* connection = static_cast<Connection*>(lws_context_user(lws_get_context(wsi)));
    return connection ? connection->Event(wsi, reason, in, length) : 0;
}

void RelayClient::Connection::TimerPassed(lws_sorted_usec_list_t* sul) {
    lws_cancel_service(reinterpret_cast<Timer*>(sul)->context);
}

Expected<std::unique_ptr<RelayClient::Connection>> RelayClient::Connection::Open(
    const RelayEndpoint& endpoint, std::chrono::milliseconds timeout) {
    lws_set_log_level(LLL_ERR, nullptr);
    std::unique_ptr<Connection> connection(new Connection);
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = kProtocols;
    info.user = connection.get();
    info.gid = -1;
    info.uid = -1;
    info.options =
        LWS_SERVER_OPTION_JUST_USE_RAW_ORIGIN;  // the Origin as given, no http:// put in front
    if (endpoint.tls) {
        info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        if (endpoint.caFile) info.client_ssl_ca_filepath = endpoint.caFile->c_str();
    }
    connection->context_ = lws_create_context(&info);
    if (!connection->context_) return Failure{"cannot make a WebSocket context"};
    connection->timer_.context = connection->context_;
    lws_client_connect_info connect{};
    connect.context = connection->context_;
    connect.address = endpoint.host.c_str();
    connect.port = endpoint.port;
    connect.path = "/";
    connect.host = endpoint.host.c_str();
    connect.origin = endpoint.origin ? endpoint.origin->c_str() : nullptr;
    connect.protocol = kProtocols[0].name;
    connect.ssl_connection = endpoint.tls ? LCCSCF_USE_SSL : 0;
    connect.pwsi = &connection->wsi_;
    if (!lws_client_connect_via_info(&connect))
        return Failure{"cannot connect to " + endpoint.host + ":" + std::to_string(endpoint.port)};
    connection->pump_ = std::thread([raw = connection.get()] { raw->Pump(); });
    std::unique_lock lock(connection->mutex_);
    connection->changed_.wait_for(lock, timeout,
                                  [&] { return connection->established_ || connection->closed_; });
    if (!connection->established_) {
        Failure failure{connection->why_.empty() ? "no answer from the relay in time"
                                                 : connection->why_};
        lock.unlock();
        return failure;
    }
    lock.unlock();
    return connection;
}

RelayClient::Connection::~Connection() {
    if (pump_.joinable()) {
        bool established = false;
        {
            const std::lock_guard lock(mutex_);
            established = established_;
            if (!established) Drop("no answer from the relay in time");  // Open gave up
        }
        if (established)
            CloseInOrder();
        else
            lws_cancel_service(context_);
        pump_.join();
    }
    if (context_) lws_context_destroy(context_);
}

bool RelayClient::Connection::Send(std::span<const uint8_t> bytes) {
    bool wake = false;
    bool lost = false;
    {
        const std::lock_guard lock(mutex_);
        if (closed_) return false;
        if (outbox_.HeldBytes() + MessageQueue::HeldBytesOf(bytes.size()) > kMaxQueuedBytes) {
            Drop("the relay has stopped taking what is sent: " + std::to_string(kMaxQueuedBytes) +
                 " bytes waited to go");
            lost = true;
        } else {
            wake = outbox_.Empty();  // else the pump has them in hand
            outbox_.Push(bytes);
        }
    }
    if (lost) changed_.notify_all();
    if (wake || lost) lws_cancel_service(context_);
    return !lost;
}

std::optional<std::vector<uint8_t>> RelayClient::Connection::Receive(
    std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Not waiting at all for none: a wait for no time can still sleep for the timer's slack.
    if (timeout > std::chrono::milliseconds(0))
        changed_.wait_for(lock, timeout, [&] { return !inbox_.Empty() || closed_; });
    if (inbox_.Empty()) return std::nullopt;
    std::vector<uint8_t> message;
    inbox_.Pop(message, 0);
    const bool wake = readingHeld_ && inbox_.HeldBytes() < kMaxQueuedBytes;
    lock.unlock();
    if (wake) lws_cancel_service(context_);
    return message;
}

void RelayClient::Connection::CloseInOrder() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        if (!closed_) why_ = "the connection was closed here";
        closed_ = true;
    }
    changed_.notify_all();
    lws_cancel_service(context_);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pumped_; });
}

void RelayClient::Connection::Drop(const std::string& why) {
    if (!closed_) why_ = why;
    closed_ = true;
    dropping_ = true;
    outbox_ = {};
}

void RelayClient::Connection::Pump() {
    // Closing in order: what waits goes out, then the socket tells the relay it is done (its
    // FIN comes after every byte sent) and reads on until the relay closes too.
    enum class Stage { Open, Sending, HalfClosed };
    Stage stage = Stage::Open;
    Clock::time_point stageEnd{};
    bool readingHeld = false;
    while (wsi_ && lws_service(context_, 0) >= 0 && wsi_) {
        bool waiting = false;
        bool dropping = false;
        bool closing = false;
        bool holdReading = false;
        {
            const std::lock_guard lock(mutex_);
            waiting = !outbox_.Empty();
            dropping = dropping_;
            closing = closing_;
            holdReading = !closing && inbox_.HeldBytes() >= kMaxQueuedBytes;
            readingHeld_ = holdReading;
        }
        if (dropping) {
            lws_set_timeout(wsi_, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_SYNC);
            break;
        }
        if (holdReading != readingHeld) {
            lws_rx_flow_control(wsi_, holdReading ? 0 : 1);
            readingHeld = holdReading;
        }
        if (waiting) lws_callback_on_writable(wsi_);
        if (!closing) continue;
        const auto now = Clock::now();
        if (stage == Stage::Open) {
            stage = Stage::Sending;
            stageEnd = now + kCloseTimeout;
            WakeAt(stageEnd);
        }
        if (stage == Stage::Sending &&
            ((!waiting && !lws_partial_buffered(wsi_)) || now >= stageEnd)) {
            shutdown(lws_get_socket_fd(wsi_), SHUT_WR);
            stage = Stage::HalfClosed;
            stageEnd = now + kCloseTimeout;
            WakeAt(stageEnd);
        }
        if (stage == Stage::HalfClosed && now >= stageEnd) break;
    }
    lws_sul_cancel(&timer_.sul);
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        pumped_ = true;
    }
    changed_.notify_all();
}

void RelayClient::Connection::WakeAt(Clock::time_point at) {
    const auto in = std::chrono::duration_cast<std::chrono::microseconds>(at - Clock::now());
    lws_sul_schedule(context_, 0, &timer_.sul, &Connection::TimerPassed,
                     std::max<lws_usec_t>(in.count(), 0));
}

int RelayClient::Connection::Event(lws* wsi, lws_callback_reasons reason, void* in, size_t length) {
    switch (reason) {
        case LWS_CALLBACK_CLIENT_ESTABLISHED: {
            {
                const std::lock_guard lock(mutex_);
                established_ = true;
            }
            changed_.notify_all();
            break;
        }
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
            Ended(in ? std::string(static_cast<const char*>(in), length) : "connection failed");
            wsi_ = nullptr;
            break;
        case LWS_CALLBACK_CLIENT_CLOSED:
            Ended("the relay closed the connection");
            wsi_ = nullptr;
            break;
        case LWS_CALLBACK_CLIENT_RECEIVE: {
            const auto* data = static_cast<const uint8_t*>(in);
            if (incoming_.size() + length > kMaxMessageBytes) incomingOversize_ = true;
            if (!incomingOversize_) incoming_.insert(incoming_.end(), data, data + length);
            if (lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0) {
                if (incomingOversize_) {
                    Ended("the relay sent a message beyond " + std::to_string(kMaxMessageBytes) +
                          " bytes");
                    return -1;
                }
                Arrived(incoming_);
                incoming_.clear();
            }
            break;
        }
        case LWS_CALLBACK_CLIENT_WRITEABLE:
            return WriteWaiting(wsi);
        default:
            break;
    }
    return 0;
}

int RelayClient::Connection::WriteWaiting(lws* wsi) {
    for (int written = 0; written < kWritesAtOnce; ++written) {
        {
            const std::lock_guard lock(mutex_);
            if (outbox_.Empty()) return 0;
            outbox_.Pop(outgoing_, LWS_PRE);  // the library's room for the frame's header
        }
        const size_t length = outgoing_.size() - LWS_PRE;
        if (lws_write(wsi, outgoing_.data() + LWS_PRE, length, LWS_WRITE_BINARY) <
            static_cast<int>(length))
            return -1;
        // The socket took only part: the library keeps the rest, and tells when it has room.
        if (lws_partial_buffered(wsi)) return 0;
    }
    return 0;  // the pump asks for the next turn
}

void RelayClient::Connection::Arrived(std::span<const uint8_t> message) {
    {
        const std::lock_guard lock(mutex_);
        if (closing_) return;  // nobody is to take it
        inbox_.Push(message);
    }
    changed_.notify_all();
}

void RelayClient::Connection::Ended(const std::string& why) {
    {
        const std::lock_guard lock(mutex_);
        if (!closed_) why_ = why;
        closed_ = true;
    }
    changed_.notify_all();
}

RelayClient::RelayClient(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

RelayClient::~RelayClient() = default;

Expected<std::unique_ptr<RelayClient>> RelayClient::Connect(const RelayEndpoint& endpoint,
                                                            std::chrono::milliseconds timeout) {
    auto connection = Connection::Open(endpoint, timeout);
    if (!connection) return Failure{connection.error()};
    return std::unique_ptr<RelayClient>(new RelayClient(std::move(*connection)));
}

std::optional<std::vector<uint8_t>> RelayClient::Receive(std::chrono::milliseconds timeout) {
    return connection_->Receive(timeout);
}

bool RelayClient::Closed() const { return connection_->Closed(); }

std::string RelayClient::ClosedWhy() const { return connection_->Why(); }

void RelayClient::CloseInOrder() { connection_->CloseInOrder(); }

bool RelayClient::SendMessage(std::span<const uint8_t> bytes) { return connection_->Send(bytes); }

}  // namespace net
