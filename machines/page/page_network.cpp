#include "machines/page/page_network.h"

#include <emscripten/eventloop.h>

#include <cctype>
#include <chrono>
#include <variant>

#include "machines/page/page_contract.h"
#include "net/message_codec.h"
#include "net/messages.h"
#include "netplay/lag_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often the page looks whether a ping is due: a follower's every PingClock::kPingEvery,
// a host's keep-alive once its connection has been silent for a while (the relay closes one
// silent for 60 s).
constexpr double kPingMs = 500;

// A follower's line as the page shows it: a sentence ("Not the host's game: ...").
std::string Sentence(std::string line) {
    if (!line.empty())
        line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    return line + ".";
}

}  // namespace

PageNetwork::PageNetwork(PageNetworkOptions options, Keyboard& keyboard,
                         std::function<void()> roomReady)
    : options_(std::move(options)),
      keyboard_(keyboard),
      roomReady_(std::move(roomReady)),
      ownLink_(std::make_unique<net::PageRelayLink>(&PageRelaySend)),
      link_(ownLink_.get()),
      follower_({options_.code, options_.player, {}, ""}) {}

PageNetwork::~PageNetwork() = default;

void PageNetwork::Start() {
    if (options_.fault) return Notice(*options_.fault);
    if (!Following()) {
        link_->Send(net::Encode(net::Open{}));
    } else if (const std::optional<net::Message> join = follower_.Join(Clock::now())) {
        link_->Send(net::Encode(*join));
    } else {
        return TellFollowersNews();  // no room's code
    }
    emscripten_set_interval([](void* network) { static_cast<PageNetwork*>(network)->Ping(); },
                            kPingMs, this);
}

void PageNetwork::Ping() {
    if (Following()) {
        if (const std::optional<net::Message> due = follower_.Due(Clock::now()))
            link_->Send(net::Encode(*due));
        TellFollowersNews();
    } else if (!ended_) {
        link_->KeepAlive();
    }
}

void PageNetwork::Heard(std::span<const uint8_t> bytes) {
    if (Following()) {
        follower_.Heard(bytes, Clock::now());
        TellFollowersNews();
    } else if (!ended_) {
        HeardAsHost(bytes);
    }
    ShowLag();
}

void PageNetwork::HeardAsHost(std::span<const uint8_t> bytes) {
    if (host_) {
        // The room is open: the host's own handling of the relay's messages takes it.
        link_->Heard(bytes);
        const std::lock_guard lock(hostMutex_);
        host_->Serve(keyboard_, std::chrono::milliseconds(0));
        return;
    }
    const auto decoded = net::Decode(bytes);
    const auto* message = std::get_if<net::Message>(&decoded);
    if (!message) return;  // the relay's messages are trusted no further than a peer's
    if (const auto* refused = std::get_if<net::Refused>(message))
        return Notice("The relay refused this game's room: " + net::RefusalText(refused->reason) +
                      ".");
    const auto* opened = std::get_if<net::Opened>(message);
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

void PageNetwork::Closed() {
    link_->Close();
    if (Following()) {
        follower_.Closed();
        TellFollowersNews();
    } else if (!ended_) {
        Notice(host_ ? "The connection to the relay closed: nobody follows or joins this game now."
                     : "No room was opened: the relay cannot be reached, or it closed the "
                       "connection.");
    }
}

void PageNetwork::TellFollowersNews() {
    for (const NetworkFollower::News& news : follower_.TakeNews()) {
        switch (news.kind) {
            case NetworkFollower::News::Kind::Cut:
                link_->Close();  // the game is over here: nothing more is sent
                PageNetworkNotice(Sentence(news.text));
                break;
            case NetworkFollower::News::Kind::Mismatch:
                PageNetworkNotice(Sentence(news.text));
                break;
            case NetworkFollower::News::Kind::HostsEnd:  // the page shows the program's end
            case NetworkFollower::News::Kind::Lag:       // and the lag, apart
                break;
        }
    }
    using Phase = NetworkFollower::Phase;
    const Phase phase = follower_.State();
    if (phase != Phase::InRoom && phase != Phase::Following && phase != Phase::Ended) return;
    // In the room, watching until the host gives a seat.
    if (const int seat = follower_.Seat().value_or(0); seat != seatShown_) {
        seatShown_ = seat;
        PageSeated(seat);
    }
}

void PageNetwork::ShowLag() {
    if (std::string lag = LagText(); lag != lagShown_) {
        lagShown_ = std::move(lag);
        PageLagShown(lagShown_);
    }
}

void PageNetwork::Frame() {
    if (Following()) TellFollowersNews();
}

std::string PageNetwork::LagText() {
    if (Following()) return follower_.LagText();
    if (!host_) return "";
    const std::lock_guard lock(hostMutex_);
    return PlayersLagText(RemoteLagsMs(*host_));
}

void PageNetwork::Press(HidUsage usage) {
    if (const std::optional<net::Message> push = follower_.Pressed(usage))
        link_->Send(net::Encode(*push));
}

void PageNetwork::Notice(const std::string& text) {
    // A refusal, a closed connection or a fault ends the host's game here.
    ended_ = true;
    link_->Close();
    PageNetworkNotice(text);
}
