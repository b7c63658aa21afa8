/*
 * Passes messages between the program and the page's send function. The main runtime thread sends
 * directly, so its messages can overtake those other threads left in outbox_. That queue is shared
 * under mutex_; inbox_ is used without a lock.
 */
#include "net/page_relay_link.h"

#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

namespace net {

std::optional<std::vector<uint8_t>> PageRelayLink::Receive(std::chrono::milliseconds) {
    if (inbox_.empty()) return std::nullopt;
    std::vector<uint8_t> message = std::move(inbox_.front());
    inbox_.pop_front();
    return message;
}

bool PageRelayLink::SendMessage(std::span<const uint8_t> bytes) {
    if (closed_) return false;
    if (emscripten_is_main_runtime_thread()) {
        send_(bytes);
        return true;
    }
    std::lock_guard lock(mutex_);
    outbox_.emplace_back(bytes.begin(), bytes.end());
    // Only the push that finds the outbox empty queues a call; later ones join the batch that call
    // takes.
    if (outbox_.size() == 1)
        emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_VI, &PageRelayLink::SendWaiting,
                                                    this);
    return true;
}

void PageRelayLink::SendWaiting(PageRelayLink* link) {
    std::deque<std::vector<uint8_t>> waiting;
    {
        std::lock_guard lock(link->mutex_);
        // Emptying the outbox under the lock makes the next push queue a new call, and send_ then
        // runs unlocked.
        waiting.swap(link->outbox_);
    }
    if (link->closed_) return;
    for (const auto& bytes : waiting) link->send_(bytes);
}

}  // namespace net
