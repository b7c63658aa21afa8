/*
 * Runs a follower's connection as a machine of phases: Heard moves it on at Joined, Start and End,
 * while a refusal, a closed link or a wait grown too long cuts it before the End. Lines for the
 * player gather in news_ until TakeNews hands them over. Join comes first: until it sets
 * waitingSince_, Due cannot give up the wait. Join, Heard and Due share their times, so `now` must
 * come from one clock.
 */
#include "netplay/network_follower.h"

#include <utility>
#include <variant>

#include "net/message_codec.h"
#include "netplay/follower_keys.h"
#include "netplay/lag_text.h"

std::optional<net::Message> NetworkFollower::Join(TimePoint now) {
    const std::optional<net::RoomCode> code = net::ParseRoomCode(asked_.code);
    if (!code) {
        // CutWith, not Cut: the line already names the code, and Cut would put its own opening
        // before it.
        CutWith("\"" + asked_.code + "\" is no room code: it has 16 letters and digits");
        return std::nullopt;
    }
    waitingSince_ = now;
    return net::Join{*code, net::Role::Follower, asked_.player, asked_.token};
}

void NetworkFollower::Heard(std::span<const uint8_t> bytes, TimePoint now) {
    const auto decoded = net::Decode(bytes);
    if (const auto* message = std::get_if<net::Message>(&decoded)) Heard(*message, now);
}

void NetworkFollower::Heard(const net::Message& message, TimePoint now) {
    if (phase_ == Phase::Cut) return;
    // Each message that decodes counts as life, a Pong included, so answered pings keep a quiet
    // stream from the silence limit.
    lastHeard_ = now;
    if (std::holds_alternative<net::Joined>(message)) {
        if (phase_ == Phase::Asking) {
            phase_ = Phase::InRoom;
            // The Start gets a full wait of its own: Join at 0 s and Joined at 9 s let Due give up
            // at 19 s, not 10.
            waitingSince_ = now;
        }
    } else if (const auto* refused = std::get_if<net::Refused>(&message)) {
        // Once the host's game has ended, the room going is no news.
        if (phase_ != Phase::Ended) Cut(net::RefusalText(refused->reason));
    } else if (const auto* seat = std::get_if<net::Seat>(&message)) {
        seat_ = *seat;
    } else if (const auto* pong = std::get_if<net::Pong>(&message)) {
        pings_.Answered(*pong, now);
    } else if (net::ClassOf(static_cast<uint8_t>(net::TypeOf(message))) ==
               net::MessageClass::Stream) {
        // A message the stream cannot take there is kept as a mismatch by it.
        if (!stream_.Take(message)) return;
        if (std::holds_alternative<net::Start>(message)) {
            phase_ = Phase::Following;
        } else if (const auto* end = std::get_if<net::End>(&message)) {
            phase_ = Phase::Ended;
            Tell(News::Kind::HostsEnd,
                 "the host's game ended with status " + std::to_string(end->status));
        } else if (const auto* lag = std::get_if<net::Lag>(&message)) {
            Tell(News::Kind::Lag, PlayerLagLine(lag->player, net::KnownLagMs(lag->lagMs)));
        }
    }
}

void NetworkFollower::Closed(std::string_view why) {
    if (phase_ == Phase::Ended) stream_.Close();  // what came plays to the End
    if (phase_ == Phase::Ended || phase_ == Phase::Cut) return;
    Cut(why);
}

void NetworkFollower::Cut(std::string_view why) {
    const std::string room = asked_.room.empty() ? asked_.code : asked_.room;
    // The phase is read while the line is built, before CutWith overwrites it; otherwise a cut
    // stream would be told as a failed join.
    CutWith((phase_ == Phase::Following ? "the host's stream was cut: "
                                        : "cannot join the room " + room + ": ") +
            std::string(why));
}

void NetworkFollower::CutWith(std::string text) {
    phase_ = Phase::Cut;
    stream_.Close();
    // Copied first, since the next line moves `text` away.
    whyCut_ = text;
    Tell(News::Kind::Cut, std::move(text));
}

std::optional<net::Message> NetworkFollower::Due(TimePoint now) {
    if (phase_ == Phase::Asking || phase_ == Phase::InRoom) {
        if (waitingSince_ && now - *waitingSince_ >= kAnswerWait)
            Cut(phase_ == Phase::Asking ? "no answer from the relay"
                                        : "the host's stream did not begin");
    }
    // The Start that set Following also set lastHeard_, so the silence is not measured from the
    // default time point.
    if (phase_ == Phase::Following && now - lastHeard_ >= kSilenceLimit)
        Cut("nothing came from the host for " + std::to_string(kSilenceLimit.count()) + " s");
    // A cut made just above ends here too, as the phase is now Cut, and no ping follows it.
    if (phase_ != Phase::InRoom && phase_ != Phase::Following) return std::nullopt;
    if (const std::optional<net::Ping> ping = pings_.Due(now)) return *ping;
    return std::nullopt;
}

std::optional<net::Message> NetworkFollower::Pressed(HidUsage usage) const {
    // Without a seat the host takes nothing.
    if (!seat_ || (phase_ != Phase::InRoom && phase_ != Phase::Following)) return std::nullopt;
    return FollowerPush(usage);
}

std::optional<uint8_t> NetworkFollower::Seat() const {
    if (!seat_) return std::nullopt;
    return seat_->player;
}

std::string NetworkFollower::LagText() const {
    return FollowersLagText(pings_.RoundTripMs(), RemoteLagsMs(stream_), Seat().value_or(0));
}

std::vector<NetworkFollower::News> NetworkFollower::TakeNews() {
    const std::vector<std::string> mismatches = stream_.Mismatches();
    // mismatchesTold_ counts those already told: at 2, with three in the list, just the third is
    // added. This needs the stream to add at the end of its list.
    for (; mismatchesTold_ < mismatches.size(); ++mismatchesTold_)
        Tell(News::Kind::Mismatch, "not the host's game: " + mismatches[mismatchesTold_]);
    return std::exchange(news_, {});
}
