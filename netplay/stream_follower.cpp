#include "netplay/stream_follower.h"

#include <utility>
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
               std::holds_alternative<net::NoBreak>(message) ||
               std::holds_alternative<net::Break>(message) ||
               std::holds_alternative<net::RoundEnd>(message) ||
               std::holds_alternative<net::End>(message)) {
        if (const auto* end = std::get_if<net::End>(&message)) {
            ended_ = true;
            hostsEnd_ = end->status;
        }
        TakeItemLocked(message);
    } else {
        MismatchLocked("the host sent a message that is not its stream's");
        return false;
    }
    arrived_.notify_all();
    return true;
}

void StreamFollower::TakeItemLocked(const net::Message& item) {
    // The looks for the break folded into a look's item come before it, as their own.
    uint8_t breakLooks = 0;
    if (const auto* noKey = std::get_if<net::NoKey>(&item)) {
        breakLooks = noKey->breakLooks;
        looksWaiting_ += noKey->looks;
    } else if (const auto* key = std::get_if<net::Key>(&item)) {
        breakLooks = key->breakLooks;
        ++looksWaiting_;
    } else if (std::holds_alternative<net::Break>(item)) {
        ++looksWaiting_;
    }
    if (breakLooks > 0) TakeItemLocked(net::NoBreak{breakLooks});
    if (std::holds_alternative<net::NoBreak>(item)) ++breakLookItems_;
    items_.push_back(item);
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

StreamFollower::Items::iterator StreamFollower::LookItemLocked(std::unique_lock<std::mutex>& lock) {
    arrived_.wait(lock, [this] { return items_.size() > breakLookItems_ || closed_; });
    auto item = items_.begin();
    while (item != items_.end() && std::holds_alternative<net::NoBreak>(*item)) ++item;
    return item;
}

void StreamFollower::PlacesDifferLocked(std::string what) {
    if (placesDiffered_) return;
    placesDiffered_ = true;
    MismatchLocked(std::move(what));
}

StreamFollower::Items::iterator StreamFollower::PassBreakLooksLocked(Items::iterator item) {
    if (item == items_.begin()) return item;
    PlacesDifferLocked("the host's program looked for the break key where this one did not");
    breakLookItems_ -= static_cast<size_t>(item - items_.begin());
    return items_.erase(items_.begin(), item);
}

StreamFollower::Step StreamFollower::LookLocked(std::unique_lock<std::mutex>& lock,
                                                Keyboard& keyboard, bool awaiting) {
    for (;;) {
        auto item = LookItemLocked(lock);
        if (item == items_.end()) return Step::Spent;
        // Looks for the break before a key's item (or the break's, or the end's) came after the
        // host's look found that key, before its taking: they stay for this program's own.
        // Before an empty look, they are the host's where this program did not look.
        if (std::holds_alternative<net::NoKey>(*item)) item = PassBreakLooksLocked(item);
        if (auto* noKey = std::get_if<net::NoKey>(&*item)) {
            // A program that waits for a key gets the next one, whatever looks come before it.
            const uint32_t passed = awaiting ? noKey->looks : 1;
            looksWaiting_ -= passed;
            noKey->looks -= passed;
            if (noKey->looks == 0) items_.erase(item);
            return Step::Wait;
        }
        if (const auto* key = std::get_if<net::Key>(&*item)) {
            // A program that waits for a key looks for the break once more when it comes (its
            // read goes round again). The host's found it in the buffer at once where no look
            // for the break came between: that one is none of the host's.
            if (awaiting && item == items_.begin()) extraBreakLook_ = true;
            keyboard.Push({key->ch, key->scan});
            --looksWaiting_;
            items_.erase(item);
            return Step::Key;
        }
        if (std::holds_alternative<net::Break>(*item)) {
            // The host's look found something here, a key it never took (the break emptied the
            // buffer first) or the break's own word: this one finds that word. The break is
            // noted where the host's DOS acted on it (BreakLooked).
            if (!breakWordGiven_) --looksWaiting_;
            breakWordGiven_ = true;
            keyboard.Push(Keyboard::kBreakWord);
            return Step::Key;
        }
        if (const auto* round = std::get_if<net::RoundEnd>(&*item)) {
            MismatchLocked("the host's round " + std::to_string(round->round) +
                           " ended where this one went on");
            items_.erase(item);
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

bool StreamFollower::BreakLooked(Keyboard& keyboard) {
    std::unique_lock lock(mutex_);
    if (std::exchange(extraBreakLook_, false)) return true;
    net::Message* item = FrontLocked(lock);
    if (!item || std::holds_alternative<net::End>(*item)) return false;
    if (auto* noBreak = std::get_if<net::NoBreak>(item)) {
        if (--noBreak->looks == 0) {
            --breakLookItems_;
            items_.pop_front();
        }
    } else if (std::holds_alternative<net::Break>(*item)) {
        keyboard.NoteBreak();
        if (!breakWordGiven_) --looksWaiting_;
        breakWordGiven_ = false;
        items_.pop_front();
    } else {
        PlacesDifferLocked("the program looked for the break key where the host's did not");
    }
    return true;
}

void StreamFollower::RoundEnded(const Framebuffer& picture) {
    const uint64_t digest = PictureDigest(picture);
    std::unique_lock lock(mutex_);
    const std::string round = "round " + std::to_string(++rounds_);
    auto item = LookItemLocked(lock);
    if (item == items_.end() || !std::holds_alternative<net::RoundEnd>(*item)) {
        MismatchLocked(round + " ended where the host's went on");
        return;
    }
    const auto* hosts = &std::get<net::RoundEnd>(*PassBreakLooksLocked(item));
    if (hosts->round != rounds_)
        MismatchLocked(round + " ended where the host's round " + std::to_string(hosts->round) +
                       " did");
    else if (hosts->pictureDigest != digest)
        MismatchLocked("the picture at the end of " + round + " is not the host's");
    items_.pop_front();
}

void StreamFollower::ProgramEnded(int status, uint64_t screenDigest) {
    std::unique_lock lock(mutex_);
    auto item = LookItemLocked(lock);
    if (item == items_.end() || !std::holds_alternative<net::End>(*item)) {
        MismatchLocked("the program ended with status " + std::to_string(status) +
                       (item != items_.end() ? " where the host's went on"
                                             : " after the host's stream was cut"));
        return;
    }
    const auto* hosts = &std::get<net::End>(*PassBreakLooksLocked(item));
    if (hosts->status != status)
        MismatchLocked("the program ended with status " + std::to_string(status) +
                       ", the host's with " + std::to_string(hosts->status));
    // A host's program ended at once was stopped wherever it was, even amid drawing: its
    // screen then is no point of the program to compare.
    if (hosts->screenDigest && *hosts->screenDigest != screenDigest)
        MismatchLocked("the last screen is not the host's");
}

StreamFollower::Backlog StreamFollower::Waiting() const {
    std::lock_guard lock(mutex_);
    return {looksWaiting_, items_.size() > breakLookItems_ || closed_};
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
