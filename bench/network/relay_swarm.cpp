/*
 * Runs rooms of simulated clients against a relay and gathers their traffic counts and delays. One
 * lws_service loop drives a swarm on a single thread, so its state needs no locks: a timer opens
 * connections and plays the rooms, while socket callbacks send queued messages and take in whole
 * ones. A room's host connects first, because the others need the code from its Opened reply.
 * Delays come from pairing write times with arrivals by their order. Rooms can also be split over
 * forked processes, which return raw results through pipes to be added up.
 */
#include "bench/network/relay_swarm.h"

#include <libwebsockets.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <vector>

#include "bench/network/game_stream.h"
#include "net/message_codec.h"

namespace {

using Clock = std::chrono::steady_clock;

// Connections in their handshake at once: more only fill the relay's listen queue.
constexpr int kHandshakesAtOnce = 200;
// The timer's step, and so about how late a frame, push or ping can be sent after it falls due.
constexpr auto kTick = std::chrono::milliseconds(2);
// After the streams stop, what is on its way still arrives.
constexpr auto kDrain = std::chrono::seconds(1);

enum class Kind { Host, Follower, Pad };

struct Room;

// One client's socket and its bookkeeping. libwebsockets holds its address as user data, so it
// must not move while the context lives; the room keeps it behind a unique_ptr for that.
struct Connection {
    Kind kind = Kind::Host;
    Room* room = nullptr;
    // Filled in by libwebsockets through `pwsi` and nulled on close or error; Send drops messages
    // while it is null.
    lws* wsi = nullptr;
    // True while this connection is counted in `handshaking_`, so that it is taken off that count
    // just once.
    bool connecting = false;
    bool inRoom = false;
    // Final: a connection that failed or closed is not tried again.
    bool closed = false;
    // Encoded messages in sending order; one leaves on each writable callback.
    std::deque<std::vector<uint8_t>> outbox;
    std::vector<uint8_t> incoming;
    // Also the index of the next stream message, which looks up its write time in `streamWritten`.
    uint64_t streamGot = 0;                       // a follower's
    std::deque<Clock::time_point> pushesWritten;  // a pad's, not yet at the host
    Clock::time_point nextPush{};
    Clock::time_point nextPing{};
    uint32_t nonce = 0;
};

struct Room {
    std::vector<std::unique_ptr<Connection>> connections;  // the host first
    std::optional<net::RoomCode> code;
    std::map<uint32_t, Connection*> pads;  // by peer number
    // Write time of each stream message by its position in the stream. It grows outside the
    // counted period too, or the followers' indexes would no longer match.
    std::vector<Clock::time_point> streamWritten;
    std::unique_ptr<GameStream> stream;
    std::deque<BiosKey> keys;  // pushed, for the stream's next looks
    Clock::time_point nextFrame{};
    Clock::time_point nextOwnPush{};
    // Stream messages handed to the host's outbox, written or not. Only the full-speed pace moves
    // it on after the start.
    uint64_t streamQueued = 0;
    bool started = false;

    Connection& Host() { return *connections.front(); }
    bool Ready() const {
        return std::all_of(connections.begin(), connections.end(),
                           [](const auto& c) { return c->inRoom && !c->closed; });
    }
};

class Swarm {
  public:
    explicit Swarm(const SwarmPlan& plan) : plan_(plan), random_(std::random_device{}()) {
        // FillAtFullSpeed measures its window from the slowest follower, so with none it would
        // send nothing.
        if (plan.pace == StreamPace::FullSpeed && plan.followers == 0)
            throw std::invalid_argument("a stream at full speed needs a follower to pace it");
        for (int r = 0; r < plan.rooms; ++r) {
            auto room = std::make_unique<Room>();
            auto add = [&](Kind kind, int count) {
                for (int i = 0; i < count; ++i) {
                    auto connection = std::make_unique<Connection>();
                    connection->kind = kind;
                    connection->room = room.get();
                    room->connections.push_back(std::move(connection));
                }
            };
            // The host must be added first, since Room::Host() returns the front connection.
            add(Kind::Host, 1);
            add(Kind::Follower, plan.followers);
            add(Kind::Pad, plan.pads);
            // Only hosts are queued here. Followers and pads join the queue when their room's code
            // arrives, because their Join message carries it.
            toConnect_.push_back(&room->Host());
            rooms_.push_back(std::move(room));
        }
    }

    SwarmResult Run() {
        lws_set_log_level(LLL_ERR, nullptr);
        const lws_protocols protocols[] = {
            {"kormivex", Callback, 0, net::kMaxMessageBytes, 0, nullptr, 0},
            {nullptr, nullptr, 0, 0, 0, nullptr, 0},  // the end of the list
        };
        lws_context_creation_info info{};
        info.port = CONTEXT_PORT_NO_LISTEN;
        info.protocols = protocols;
        // Callback gets the swarm back from the context through this pointer.
        info.user = this;
        info.gid = -1;
        info.uid = -1;
        if (plan_.relay.tls) info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        context_ = lws_create_context(&info);
        if (!context_) throw std::runtime_error("cannot make a WebSocket context");
        // The first tick is due at once. Nothing connects until it runs, and each tick schedules
        // the next.
        lws_sul_schedule(context_, 0, &tick_.sul, TickNow, 0);
        while (!stop_ && lws_service(context_, 0) >= 0) {
        }
        lws_sul_cancel(&tick_.sul);
        // Destroying the context closes the connections still open, and their callbacks come back
        // into Event. The flag keeps those closes out of `closedEarly`, even when the loop ended
        // on a service error and `stop_` is still false.
        ending_ = true;
        lws_context_destroy(context_);
        return std::move(result_);
    }

  private:
    static int Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in,
                        size_t length) {
        auto* swarm = static_cast<Swarm*>(lws_context_user(lws_get_context(wsi)));
        auto* connection = static_cast<Connection*>(user);
        // libwebsockets also calls back for events that belong to no connection, such as setting
        // up the protocol; these have no user data.
        if (!swarm || !connection) return 0;
        return swarm->Event(*connection, wsi, reason, in, length);
    }

    static void TickNow(lws_sorted_usec_list_t* sul) {
        reinterpret_cast<TickTimer*>(sul)->swarm->Tick();
    }

    // Handles one connection's socket events. A nonzero return tells libwebsockets to close the
    // connection.
    int Event(Connection& c, lws* wsi, int reason, void* in, size_t length) {
        switch (reason) {
            case LWS_CALLBACK_CLIENT_ESTABLISHED:
                HandshakeOver(c);
                if (c.kind == Kind::Host) {
                    Send(c, net::Encode(net::Open{}));
                } else {
                    const auto role = c.kind == Kind::Pad ? net::Role::Pad : net::Role::Follower;
                    // The code is present by now: followers and pads are queued for connecting
                    // only after Opened has stored it.
                    Send(c, net::Encode(net::Join{*c.room->code, role, 0, {}}));
                }
                break;
            case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
                HandshakeOver(c);
                c.closed = true;
                c.wsi = nullptr;
                break;
            case LWS_CALLBACK_CLIENT_CLOSED:
                if (!ending_ && !stop_) ++result_.closedEarly;
                c.closed = true;
                c.wsi = nullptr;
                break;
            case LWS_CALLBACK_CLIENT_RECEIVE: {
                const auto* data = static_cast<const uint8_t*>(in);
                c.incoming.insert(c.incoming.end(), data, data + length);
                // A message can arrive in several pieces, both as WebSocket fragments and as parts
                // of one frame. It is whole only when the last fragment has no payload left to
                // come, and the delay is taken at that moment.
                if (lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0) {
                    Got(c, c.incoming, Clock::now());
                    c.incoming.clear();
                }
                break;
            }
            case LWS_CALLBACK_CLIENT_WRITEABLE: {
                if (c.outbox.empty()) break;
                const std::vector<uint8_t>& next = c.outbox.front();
                // lws_write puts the frame header just before the payload, so the buffer needs
                // LWS_PRE spare bytes in front.
                std::vector<uint8_t> buffer(LWS_PRE + next.size());
                std::copy(next.begin(), next.end(), buffer.begin() + LWS_PRE);
                if (lws_write(wsi, buffer.data() + LWS_PRE, next.size(), LWS_WRITE_BINARY) <
                    static_cast<int>(next.size()))
                    return -1;
                // `next` refers to the front of the outbox, so Written must use it before the pop.
                Written(c, next, Clock::now());
                c.outbox.pop_front();
                // libwebsockets expects one write for each writable callback, so ask for another
                // while messages remain.
                if (!c.outbox.empty()) lws_callback_on_writable(wsi);
                break;
            }
            default:
                break;
        }
        return 0;
    }

    // Frees a handshake slot. A failed attempt can come here twice, from the error callback and
    // from Connect; the flag makes the second call harmless to the count.
    void HandshakeOver(Connection& c) {
        if (c.connecting) --handshaking_;
        c.connecting = false;
    }

    void Connect(Connection& c) {
        lws_client_connect_info connect{};
        connect.context = context_;
        connect.address = plan_.relay.host.c_str();
        connect.port = plan_.relay.port;
        connect.path = "/";
        connect.host = plan_.relay.host.c_str();
        connect.protocol = "kormivex";
        connect.ssl_connection = plan_.relay.tls ? LCCSCF_USE_SSL : 0;
        connect.userdata = &c;
        connect.pwsi = &c.wsi;
        // Set before the connect call, which may report an error through Callback before it
        // returns.
        c.connecting = true;
        ++handshaking_;
        if (!lws_client_connect_via_info(&connect)) {
            HandshakeOver(c);
            c.closed = true;
        }
    }

    // Queues a message and asks for a writable callback; nothing is written here. Messages for a
    // closed or unconnected client are dropped.
    void Send(Connection& c, std::vector<uint8_t> bytes) {
        if (c.closed || !c.wsi) return;
        c.outbox.push_back(std::move(bytes));
        lws_callback_on_writable(c.wsi);
    }

    // The counted period includes its start and excludes its end: with a length of 10 s, a message
    // at exactly 10 s is not counted.
    bool Counting(Clock::time_point now) const {
        return now >= plan_.start && now < plan_.start + plan_.length;
    }

    Traffic& SentBy(const Connection& c) {
        return c.kind == Kind::Host       ? result_.hostSent
               : c.kind == Kind::Follower ? result_.followersSent
                                          : result_.padsSent;
    }
    Traffic& GotBy(const Connection& c) {
        return c.kind == Kind::Host       ? result_.hostGot
               : c.kind == Kind::Follower ? result_.followersGot
                                          : result_.padsGot;
    }

    // Called once libwebsockets has accepted the whole message, so traffic and delays date from
    // the write and leave out the time spent in the outbox.
    void Written(Connection& c, const std::vector<uint8_t>& bytes, Clock::time_point now) {
        if (Counting(now)) SentBy(c).Add(bytes.size());
        if (c.kind == Kind::Host && IsStreamMessage(bytes[0])) c.room->streamWritten.push_back(now);
        if (c.kind == Kind::Pad && bytes[0] == static_cast<uint8_t>(net::MessageType::Steer))
            c.pushesWritten.push_back(now);
    }

    // Takes one whole message. Stream messages to a follower are recognised by their first byte
    // and not decoded, which keeps the heaviest traffic cheap to receive.
    void Got(Connection& c, std::span<const uint8_t> bytes, Clock::time_point now) {
        if (bytes.empty()) return;
        if (Counting(now)) GotBy(c).Add(bytes.size());
        Room& room = *c.room;
        if (c.kind == Kind::Follower && IsStreamMessage(bytes[0])) {
            // Each follower gets the stream whole and in order, from its start.
            const uint64_t index = c.streamGot++;
            if (index < room.streamWritten.size())
                result_.streamDelaysUs.push_back(
                    MicrosecondsBetween(room.streamWritten[index], now));
            // This follower may have been the slowest, so its progress can open the window for
            // more messages.
            if (plan_.pace == StreamPace::FullSpeed) FillAtFullSpeed(room);
            return;
        }
        auto decoded = net::Decode(bytes);
        const auto* message = std::get_if<net::Message>(&decoded);
        if (!message) return;
        if (const auto* refused = std::get_if<net::Refused>(message)) {
            ++result_.refusals[static_cast<int>(refused->reason)];
        } else if (const auto* opened = std::get_if<net::Opened>(message)) {
            // The code is stored before the peers are queued, as their Join messages read it.
            room.code = opened->code;
            c.inRoom = true;
            for (auto& peer : room.connections)
                if (peer->kind != Kind::Host) toConnect_.push_back(peer.get());
        } else if (const auto* joined = std::get_if<net::Joined>(message)) {
            c.inRoom = true;
            // The host sees a pad's messages under this peer number, so FromPeer can find whose
            // write times to use.
            if (c.kind == Kind::Pad) room.pads[joined->peer] = &c;
        } else if (const auto* from = std::get_if<net::FromPeer>(message)) {
            FromPeer(room, *from, now);
        }
    }

    // At the host: a pad's push arrived (and goes into the stream's next look), or a peer's
    // ping, which the host answers.
    void FromPeer(Room& room, const net::FromPeer& from, Clock::time_point now) {
        auto decoded = net::Decode(from.message);
        const auto* message = std::get_if<net::Message>(&decoded);
        if (!message) return;
        if (std::holds_alternative<net::Steer>(*message)) {
            const auto pad = room.pads.find(from.peer);
            if (pad == room.pads.end() || pad->second->pushesWritten.empty()) return;
            // Pushes from one pad are matched first in, first out: if it wrote at 5 ms and 9 ms,
            // the first arrival is measured from 5 ms and the second from 9 ms.
            result_.padDelaysUs.push_back(
                MicrosecondsBetween(pad->second->pushesWritten.front(), now));
            pad->second->pushesWritten.pop_front();
            room.keys.push_back(kPadsKey);
        } else if (const auto* ping = std::get_if<net::Ping>(message)) {
            Send(room.Host(),
                 net::Encode(net::ToPeer{from.peer, net::Encode(net::Pong{ping->nonce})}));
        }
    }

    void StartStream(Room& room, size_t index, Clock::time_point now) {
        room.started = true;
        room.stream = std::make_unique<GameStream>([this, &room](const net::Message& message) {
            Send(room.Host(), net::Encode(message));
        });
        room.streamQueued = 1;  // Start
        // The rooms' frames spread over a frame's time, as independent games' would be.
        room.nextFrame = now + GameStream::kFrame * static_cast<int64_t>(index) /
                                   static_cast<int64_t>(rooms_.size());
        room.nextOwnPush = now + NextPushIn(random_);
        for (auto& c : room.connections) {
            c->nextPush = now + NextPushIn(random_);
            // A random first ping keeps the clients from all pinging on the same tick.
            c->nextPing = now + std::chrono::milliseconds(std::uniform_int_distribution<int>(
                                    0, static_cast<int>(kPingEvery.count() * 1000))(random_));
        }
        if (plan_.pace == StreamPace::FullSpeed) FillAtFullSpeed(room);
    }

    // The host keeps `window` messages ahead of its slowest follower.
    void FillAtFullSpeed(Room& room) {
        // Called from StartStream and on followers' arrivals, so it checks the clock itself; the
        // stream ends when the counted period does.
        if (!room.started || !Counting(Clock::now())) return;
        uint64_t slowest = UINT64_MAX;
        // Closed followers are passed over, or one lost connection would hold the window shut for
        // good.
        for (auto& c : room.connections)
            if (c->kind == Kind::Follower && !c->closed) slowest = std::min(slowest, c->streamGot);
        // No follower is left to set the pace.
        if (slowest == UINT64_MAX) return;
        // With a window of 256 and the slowest follower at 10 messages, this queues until
        // `streamQueued` is 266.
        while (room.streamQueued < slowest + plan_.window) {
            Send(room.Host(), net::Encode(FullSpeedMessage(room.streamQueued)));
            ++room.streamQueued;
        }
    }

    // One step of the timer: open connections, begin the streams once, play the started rooms,
    // then stop or schedule the next step.
    void Tick() {
        const Clock::time_point now = Clock::now();
        // Slots come free in HandshakeOver, so later ticks carry on with the queue.
        while (handshaking_ < kHandshakesAtOnce && !toConnect_.empty()) {
            Connection* next = toConnect_.front();
            toConnect_.pop_front();
            Connect(*next);
        }
        if (!begun_ && now >= plan_.start) Begin(now);
        if (begun_ && Counting(now)) {
            for (auto& room : rooms_)
                if (room->started) Play(*room, now);
        }
        if (now >= plan_.start + plan_.length + kDrain) {
            stop_ = true;
            // Wakes lws_service so that Run's loop sees `stop_`. No further tick is scheduled.
            lws_cancel_service(context_);
            return;
        }
        lws_sul_schedule(context_, 0, &tick_.sul, TickNow,
                         std::chrono::duration_cast<std::chrono::microseconds>(kTick).count());
    }

    // Runs once, at the first tick at or after the start. It takes the tally of joined and missing
    // connections; anyone joining later still counts as missing.
    void Begin(Clock::time_point now) {
        begun_ = true;
        for (size_t i = 0; i < rooms_.size(); ++i) {
            Room& room = *rooms_[i];
            const int in = static_cast<int>(
                std::count_if(room.connections.begin(), room.connections.end(),
                              [](const auto& c) { return c->inRoom && !c->closed; }));
            result_.connections += in;
            result_.missing += static_cast<int>(room.connections.size()) - in;
            // A room lacking any of its connections gets no stream, pushes or pings, though its
            // sockets stay open.
            if (room.Ready()) StartStream(room, i, now);
        }
    }

    // What a room's clients do at the game's rate (the stream at full speed goes by itself).
    void Play(Room& room, Clock::time_point now) {
        if (plan_.pace == StreamPace::Game) {
            // Steps by whole frames from the due time, not from `now`, so a late tick sends the
            // frames it missed and the average rate holds.
            for (; room.nextFrame <= now; room.nextFrame += GameStream::kFrame)
                room.stream->Frame(room.keys);
            for (; room.nextOwnPush <= now; room.nextOwnPush += NextPushIn(random_))
                room.keys.push_back(kHostsOwnKey);
        }
        for (auto& c : room.connections) {
            // At most one push per pad in a tick; a pad that fell behind catches up over the
            // following ticks.
            if (c->kind == Kind::Pad && plan_.pace == StreamPace::Game && c->nextPush <= now) {
                // Gives a value from 1 to 4 that changes with each ping: a nonce of 0 gives 1, and
                // 5 gives 2.
                Send(*c, net::Encode(net::Steer{static_cast<uint8_t>(1 + c->nonce % 4)}));
                c->nextPush += NextPushIn(random_);
            }
            if (c->nextPing <= now) {
                Send(*c, net::Encode(net::Ping{++c->nonce}));
                c->nextPing += kPingEvery;
            }
        }
    }

    struct TickTimer {
        lws_sorted_usec_list_t sul{};  // first, so the timer's callback finds the rest
        Swarm* swarm = nullptr;
    };

    TickTimer tick_{{}, this};
    // A reference, so the caller's plan must outlive the swarm.
    const SwarmPlan& plan_;
    std::mt19937 random_;
    lws_context* context_ = nullptr;
    std::vector<std::unique_ptr<Room>> rooms_;
    std::deque<Connection*> toConnect_;
    int handshaking_ = 0;
    bool begun_ = false;
    bool stop_ = false;
    bool ending_ = false;
    SwarmResult result_;
};

// A result through a pipe, from a forked process to its parent.
void WriteAll(int fd, const void* data, size_t bytes) {
    const auto* p = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = write(fd, p, bytes);
        if (n <= 0) throw std::runtime_error("cannot write a result");
        p += n;
        bytes -= static_cast<size_t>(n);
    }
}
// Returns false on an error or when the pipe ends early, as when the child exits before writing
// its whole result.
bool ReadAll(int fd, void* data, size_t bytes) {
    auto* p = static_cast<char*>(data);
    while (bytes > 0) {
        const ssize_t n = read(fd, p, bytes);
        if (n <= 0) return false;
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

// The fixed-size head of a result in the pipe; its last three numbers tell the reader how much
// follows. Raw bytes will do, because both ends are the same program, forked.
struct Counts {
    int connections, missing, closedEarly;
    Traffic traffic[6];
    uint64_t streamDelays, padDelays, refusalKinds;
};

// Writes the head, the stream delays, the pad delays, then the refusals as pairs. ReadResult must
// read in the same order.
void WriteResult(int fd, const SwarmResult& r) {
    Counts counts{r.connections,
                  r.missing,
                  r.closedEarly,
                  {r.hostSent, r.hostGot, r.followersSent, r.followersGot, r.padsSent, r.padsGot},
                  r.streamDelaysUs.size(),
                  r.padDelaysUs.size(),
                  r.refusals.size()};
    WriteAll(fd, &counts, sizeof counts);
    WriteAll(fd, r.streamDelaysUs.data(), r.streamDelaysUs.size() * sizeof(uint32_t));
    WriteAll(fd, r.padDelaysUs.data(), r.padDelaysUs.size() * sizeof(uint32_t));
    for (const auto& [reason, times] : r.refusals) {
        const int pair[2] = {reason, times};
        WriteAll(fd, pair, sizeof pair);
    }
}

std::optional<SwarmResult> ReadResult(int fd) {
    Counts counts{};
    if (!ReadAll(fd, &counts, sizeof counts)) return std::nullopt;
    SwarmResult r;
    r.connections = counts.connections;
    r.missing = counts.missing;
    r.closedEarly = counts.closedEarly;
    // The same order as the traffic list in WriteResult; change both together.
    Traffic* traffic[6] = {&r.hostSent,     &r.hostGot,  &r.followersSent,
                           &r.followersGot, &r.padsSent, &r.padsGot};
    for (int i = 0; i < 6; ++i) *traffic[i] = counts.traffic[i];
    r.streamDelaysUs.resize(counts.streamDelays);
    r.padDelaysUs.resize(counts.padDelays);
    if (!ReadAll(fd, r.streamDelaysUs.data(), r.streamDelaysUs.size() * sizeof(uint32_t)) ||
        !ReadAll(fd, r.padDelaysUs.data(), r.padDelaysUs.size() * sizeof(uint32_t)))
        return std::nullopt;
    for (uint64_t i = 0; i < counts.refusalKinds; ++i) {
        int pair[2];
        if (!ReadAll(fd, pair, sizeof pair)) return std::nullopt;
        r.refusals[pair[0]] += pair[1];
    }
    return r;
}

}  // namespace

// Joins the delay lists instead of merging figures, because percentiles of the parts cannot be
// combined into those of the whole.
void SwarmResult::Add(const SwarmResult& other) {
    connections += other.connections;
    missing += other.missing;
    closedEarly += other.closedEarly;
    for (const auto& [reason, times] : other.refusals) refusals[reason] += times;
    streamDelaysUs.insert(streamDelaysUs.end(), other.streamDelaysUs.begin(),
                          other.streamDelaysUs.end());
    padDelaysUs.insert(padDelaysUs.end(), other.padDelaysUs.begin(), other.padDelaysUs.end());
    hostSent.Add(other.hostSent);
    hostGot.Add(other.hostGot);
    followersSent.Add(other.followersSent);
    followersGot.Add(other.followersGot);
    padsSent.Add(other.padsSent);
    padsGot.Add(other.padsGot);
}

SwarmResult RunSwarm(const SwarmPlan& plan) { return Swarm(plan).Run(); }

// Forks the children, runs `whileRunning`, then collects the results in the order of forking.
// Throws if any child gives an incomplete result.
SwarmResult RunSwarmInProcesses(const SwarmPlan& plan, int processes,
                                const std::function<void()>& whileRunning) {
    struct Child {
        pid_t pid;
        int fd;
    };
    std::vector<Child> children;
    for (int p = 0; p < processes; ++p) {
        // Each child keeps the same `start`, so the swarms begin their streams together.
        SwarmPlan part = plan;
        // The remainder goes to the first processes: 10 rooms over 4 processes make 3, 3, 2 and 2.
        part.rooms = plan.rooms / processes + (p < plan.rooms % processes ? 1 : 0);
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        const pid_t pid = fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            close(fds[0]);
            int status = 0;
            try {
                WriteResult(fds[1], RunSwarm(part));
            } catch (const std::exception&) {
                status = 1;
            }
            // Leaves without the parent's exit handlers and without flushing its copied output
            // buffers, which could print the parent's text twice.
            _exit(status);
        }
        // The parent must give up its writing end, or reading would not see the pipe end when the
        // child exits.
        close(fds[1]);
        children.push_back({pid, fds[0]});
    }
    whileRunning();
    SwarmResult all;
    for (const Child& child : children) {
        // Read before waiting: a result larger than the pipe's buffer blocks the child until it is
        // read, so waiting first could hang both.
        const auto result = ReadResult(child.fd);
        close(child.fd);
        waitpid(child.pid, nullptr, 0);
        if (!result) throw std::runtime_error("a swarm's process gave no result");
        all.Add(*result);
    }
    return all;
}
