#include "netplay/stream_follower.h"

#include <variant>

#include "pc/video/picture_digest.h"

bool StreamFollower::Take(const net::Message& message) {
    std::lock_guard lock(mutex_);
    const auto* start = std::get_if<net::Start>(&message);
    if (!started_ || start) {
        if (started_ || !start) {
            MismatchLocked(started_ ? "the host's stream began a second time"
                                    : "the host's stream did not begin with its settings");
            return false;
        }
        started_ = true;
        settings_ = start->settings;
    } else if (ended_ || closed_) {
        MismatchLocked("the host's stream went on after its end");
        return false;
    } else if (const auto* lag = std::get_if<net::Lag>(&message)) {
        lagsMs_[lag->player] = net::KnownLagMs(lag->lagMs);
        return true;
    } else if (std::holds_alternative<net::NoKey>(message) ||
               std::holds_alternative<net::Key>(message) ||
               std::holds_alternative<net::Break>(message) ||
               std::holds_alternative<net::RoundEnd>(message) ||
               std::holds_alternative<net::End>(message)) {
        if (const auto* end = std::get_if<net::End>(&message)) {
            ended_ = true;
            hostsEnd_ = end->status;
        }
        if (const auto* noKey = std::get_if<net::NoKey>(&message))
            looksWaiting_ += noKey->looks;
        else if (!std::holds_alternative<net::RoundEnd>(message) &&
                 !std::holds_alternative<net::End>(message))
            ++looksWaiting_;
        items_.push_back(message);
    } else {
        MismatchLocked("the host sent a message that is not its stream's");
        return false;
    }
    arrived_.notify_all();
    return true;
}

void StreamFollower::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    arrived_.notify_all();
}

StreamFollower::Settings StreamFollower::AwaitStart() {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [this] { return started_ || closed_; });
    return {started_, settings_};
}

net::Message* StreamFollower::FrontLocked(std::unique_lock<std::mutex>& lock) {
    arrived_.wait(lock, [this] { return !items_.empty() || closed_; });
    return items_.empty() ? nullptr : &items_.front();
}

StreamFollower::Step StreamFollower::LookLocked(std::unique_lock<std::mutex>& lock,
                                                Keyboard& keyboard, bool awaiting) {
    for (;;) {
        net::Message* item = FrontLocked(lock);
        if (!item) return Step::Spent;
        if (auto* noKey = std::get_if<net::NoKey>(item)) {
            // A program that waits for a key gets the next one, whatever looks come before it.
            const uint32_t passed = awaiting ? noKey->looks : 1;
            looksWaiting_ -= passed;
            noKey->looks -= passed;
            if (noKey->looks == 0) items_.pop_front();
            return Step::Wait;
        }
        if (const auto* key = std::get_if<net::Key>(item)) {
            keyboard.Push({key->ch, key->scan});
            --looksWaiting_;
            items_.pop_front();
            return Step::Key;
        }
        if (std::holds_alternative<net::Break>(*item)) {
            keyboard.NoteBreak();
            --looksWaiting_;
            items_.pop_front();
            return Step::Key;
        }
        if (const auto* round = std::get_if<net::RoundEnd>(item)) {
            MismatchLocked("the host's round " + std::to_string(round->round) +
                           " ended where this one went on");
            items_.pop_front();
            continue;
        }
        const auto& end = std::get<net::End>(*item);
        // The key the host's program found and left: what its last look found.
        if (end.leftInBuffer && !leftGiven_) {
            leftGiven_ = true;
            keyboard.Push({end.leftInBuffer->ch, end.leftInBuffer->scan});
            return Step::Key;
        }
        // The host's program was ended at this look (its key script spent, its window closed):
        // this one ends here too, and ProgramEnded compares the statuses.
        return Step::Spent;
    }
}

StreamFollower::Step StreamFollower::Idle(Keyboard& keyboard) {
    std::unique_lock lock(mutex_);
    return LookLocked(lock, keyboard, false);
}

StreamFollower::Step StreamFollower::Await(Keyboard& keyboard) {
    std::unique_lock lock(mutex_);
    return LookLocked(lock, keyboard, true);
}

void StreamFollower::RoundEnded(const Framebuffer& picture) {
    const uint64_t digest = PictureDigest(picture);
    std::unique_lock lock(mutex_);
    const std::string round = "round " + std::to_string(++rounds_);
    const net::Message* item = FrontLocked(lock);
    const auto* hosts = item ? std::get_if<net::RoundEnd>(item) : nullptr;
    if (!hosts) {
        MismatchLocked(round + " ended where the host's went on");
        return;
    }
    if (hosts->round != rounds_)
        MismatchLocked(round + " ended where the host's round " + std::to_string(hosts->round) +
                       " did");
    else if (hosts->pictureDigest != digest)
        MismatchLocked("the picture at the end of " + round + " is not the host's");
    items_.pop_front();
}

void StreamFollower::ProgramEnded(int status) {
    std::unique_lock lock(mutex_);
    const net::Message* item = FrontLocked(lock);
    const auto* hosts = item ? std::get_if<net::End>(item) : nullptr;
    if (!hosts)
        MismatchLocked("the program ended with status " + std::to_string(status) +
                       (item ? " where the host's went on" : " after the host's stream was cut"));
    else if (hosts->status != status)
        MismatchLocked("the program ended with status " + std::to_string(status) +
                       ", the host's with " + std::to_string(hosts->status));
}

StreamFollower::Backlog StreamFollower::Waiting() const {
    std::lock_guard lock(mutex_);
    return {looksWaiting_, !items_.empty() || closed_};
}

std::optional<int> StreamFollower::HostsEnd() const {
    std::lock_guard lock(mutex_);
    return hostsEnd_;
}

std::vector<std::string> StreamFollower::Mismatches() const {
    std::lock_guard lock(mutex_);
    return mismatches_;
}

std::optional<uint16_t> StreamFollower::LagMs(int player) const {
    std::lock_guard lock(mutex_);
    if (player < 2 || player > 4) return std::nullopt;
    return lagsMs_[static_cast<size_t>(player)];
}
