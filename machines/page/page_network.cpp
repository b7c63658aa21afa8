#include "machines/page/page_network.h"

#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <variant>

#include "machines/page/page_contract.h"
#include "net/message_codec.h"
#include "net/messages.h"
#include "netplay/lag_text.h"

namespace {

// How often the page looks whether a ping is due: a follower's every PingClock::kPingEvery,
// a host's keep-alive once its connection has been silent for a while (the relay closes one
// silent for 60 s).
constexpr double kPingMs = 500;

}  // namespace

// The relay's connection over the page's WebSocket. The page's thread sends at once; another
// thread's messages wait in order for the page's thread, which is asked to send them as soon
// as the first is there (a call queued to it, which runs even while the page is hidden and
// draws no frames). What the relay sent is taken on the page's thread only, never waited for.
class PageRelayLink final : public net::RelayLink {
  public:
    std::optional<std::vector<uint8_t>> Receive(std::chrono::milliseconds) override {
        if (inbox_.empty()) return std::nullopt;
        std::vector<uint8_t> message = std::move(inbox_.front());
        inbox_.pop_front();
        return message;
    }
    bool Closed() const override { return closed_; }

    // On the page's thread.
    void Heard(std::span<const uint8_t> bytes) { inbox_.emplace_back(bytes.begin(), bytes.end()); }
    void Close() { closed_ = true; }

  private:
    bool SendMessage(std::span<const uint8_t> bytes) override {
        if (closed_) return false;
        if (emscripten_is_main_runtime_thread()) {
            PageRelaySend(bytes);
            return true;
        }
        std::lock_guard lock(mutex_);
        outbox_.emplace_back(bytes.begin(), bytes.end());
        if (outbox_.size() == 1)
            emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_VI, &PageRelayLink::SendWaiting,
                                                        this);
        return true;
    }
    static void SendWaiting(PageRelayLink* link) {
        std::deque<std::vector<uint8_t>> waiting;
        {
            std::lock_guard lock(link->mutex_);
            waiting.swap(link->outbox_);
        }
        if (link->closed_) return;
        for (const auto& bytes : waiting) PageRelaySend(bytes);
    }

    std::atomic<bool> closed_{false};
    std::mutex mutex_;
    std::deque<std::vector<uint8_t>> outbox_;  // from other threads
    std::deque<std::vector<uint8_t>> inbox_;   // the page thread's only
};

PageNetwork::PageNetwork(PageNetworkOptions options, Keyboard& keyboard,
                         std::function<void()> roomReady)
    : options_(std::move(options)),
      keyboard_(keyboard),
      roomReady_(std::move(roomReady)),
      ownLink_(std::make_unique<PageRelayLink>()),
      link_(ownLink_.get()) {}

PageNetwork::~PageNetwork() = default;

void PageNetwork::Start() {
    if (options_.fault) return Notice(*options_.fault);
    if (options_.role == PageNetworkOptions::Role::Host) {
        link_->Send(net::Encode(net::Open{}));
    } else {
        const auto code = net::ParseRoomCode(options_.code);
        if (!code) {
            Notice("\"" + options_.code + "\" is no room code: it has 16 letters and digits.");
            return;
        }
        link_->Send(net::Encode(net::Join{*code, net::Role::Follower, options_.player, {}}));
    }
    emscripten_set_interval([](void* network) { static_cast<PageNetwork*>(network)->Ping(); },
                            kPingMs, this);
}

void PageNetwork::Ping() {
    if (ended_) return;
    if (options_.role == PageNetworkOptions::Role::Host) {
        link_->KeepAlive();
    } else if (const auto ping = pings_.Due(std::chrono::steady_clock::now())) {
        link_->Send(net::Encode(*ping));
    }
}

void PageNetwork::Heard(std::span<const uint8_t> bytes) {
    if (ended_) return;
    if (host_) {
        // The room is open: the host's own handling of the relay's messages takes it.
        link_->Heard(bytes);
        {
            const std::lock_guard lock(hostMutex_);
            host_->Serve(keyboard_, std::chrono::milliseconds(0));
        }
        ShowLag();
        return;
    }
    const auto decoded = net::Decode(bytes);
    const auto* message = std::get_if<net::Message>(&decoded);
    if (!message) return;  // the relay's messages are trusted no further than a peer's
    if (const auto* refused = std::get_if<net::Refused>(&*message)) {
        const std::string what = options_.role == PageNetworkOptions::Role::Host
                                     ? "The relay refused this game's room: "
                                     : "This page cannot follow the room: ";
        Notice(what + net::RefusalText(refused->reason) + ".");
        return;
    }
    if (options_.role == PageNetworkOptions::Role::Host)
        HeardAsHost(*message);
    else
        HeardAsFollower(*message);
    ShowLag();
}

void PageNetwork::HeardAsHost(const net::Message& message) {
    const auto* opened = std::get_if<net::Opened>(&message);
    if (!opened) return;
    host_ = NetworkHost::Over(std::move(ownLink_), options_.keys, *opened);
    publisher_ = std::make_unique<StreamPublisher>(std::move(options_.settings),
                                                   [this](const net::Message& item) {
                                                       const std::lock_guard lock(hostMutex_);
                                                       host_->Publish(item);
                                                   });
    PageRoomOpened(net::CodeText(opened->code));
    roomReady_();
}

void PageNetwork::HeardAsFollower(const net::Message& message) {
    if (std::holds_alternative<net::Joined>(message)) {
        PageSeated(0);  // watching, until the host gives a seat
        return;
    }
    if (const auto* seat = std::get_if<net::Seat>(&message)) {
        seat_ = seat->player;
        PageSeated(seat->player);
        return;
    }
    if (const auto* pong = std::get_if<net::Pong>(&message)) {
        pings_.Answered(*pong, std::chrono::steady_clock::now());
        return;
    }
    const auto type = static_cast<uint8_t>(net::TypeOf(message));
    if (net::ClassOf(type) != net::MessageClass::Stream) return;
    follower_.Take(message);
    if (std::holds_alternative<net::End>(message)) ended_ = true;
}

void PageNetwork::Closed() {
    if (ended_) {
        link_->Close();
        follower_.Close();
        return;
    }
    if (options_.role == PageNetworkOptions::Role::Follower)
        Notice("The connection to the relay closed: the host's game cannot be followed further.");
    else if (host_)
        Notice("The connection to the relay closed: nobody follows or joins this game now.");
    else
        Notice("No room was opened: the relay cannot be reached, or it closed the connection.");
}

void PageNetwork::ShowLag() {
    if (std::string lag = LagText(); lag != lagShown_) {
        lagShown_ = std::move(lag);
        PageLagShown(lagShown_);
    }
}

void PageNetwork::Frame() {
    if (options_.role != PageNetworkOptions::Role::Follower) return;
    const std::vector<std::string> mismatches = follower_.Mismatches();
    for (; mismatchesTold_ < mismatches.size(); ++mismatchesTold_)
        PageNetworkNotice("Not the host's game: " + mismatches[mismatchesTold_] + ".");
}

std::string PageNetwork::LagText() {
    if (options_.role == PageNetworkOptions::Role::Follower)
        return FollowersLagText(pings_.RoundTripMs(), RemoteLagsMs(follower_), seat_.value_or(0));
    if (!host_) return "";
    const std::lock_guard lock(hostMutex_);
    return PlayersLagText(RemoteLagsMs(*host_));
}

void PageNetwork::Push(int direction) {
    if (!seat_ || ended_) return;
    if (direction == 0)
        link_->Send(net::Encode(net::Space{}));
    else
        link_->Send(net::Encode(net::Steer{static_cast<uint8_t>(direction)}));
}

void PageNetwork::Notice(const std::string& text) {
    // A refusal or a closed connection ends the game here: a follower's program, waiting for
    // the stream, ends with it.
    ended_ = true;
    link_->Close();
    follower_.Close();
    PageNetworkNotice(text);
}
