/*
 * Keeps timers in an unordered vector searched linearly and posted messages in a first-in,
 * first-out deque. Every set and every tick stamps the timer with a fresh order number, which
 * decides between timers due at the same time.
 */
#include "platform/timer_queue.h"

#include <algorithm>

namespace kvr::platform {

void TimerQueue::set(int id, uint32_t periodMs, uint64_t now) {
    for (Timer& t : timers_) {
        if (t.id == id) {
            t.period = periodMs;
            t.due = now + periodMs;
            // Restarting takes a new order number, so among timers due together this one now ranks
            // after every timer stamped before it.
            t.order = nextOrder_++;
            return;
        }
    }
    timers_.push_back(Timer{id, periodMs, now + periodMs, nextOrder_++});
}

void TimerQueue::kill(int id) {
    timers_.erase(
        std::remove_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; }),
        timers_.end());
}

bool TimerQueue::has(int id) const {
    return std::any_of(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
}

std::optional<uint64_t> TimerQueue::nextDue() const {
    std::optional<uint64_t> best;
    for (const Timer& t : timers_)
        if (!best || t.due < *best) best = t.due;
    return best;
}

std::optional<uint64_t> TimerQueue::dueTime(int id) const {
    for (const Timer& t : timers_)
        if (t.id == id) return t.due;
    return std::nullopt;
}

std::optional<int> TimerQueue::takeDue(uint64_t now) {
    Timer* best = nullptr;
    for (Timer& t : timers_) {
        if (t.due > now) continue;
        // The earliest due time wins, and on equal due times the lower order wins: two timers due
        // at 100 with orders 3 and 5 give the one with order 3.
        if (!best || t.due < best->due || (t.due == best->due && t.order < best->order)) best = &t;
    }
    if (!best) return std::nullopt;
    // A zero period would tick forever at one instant; it ticks again one millisecond later.
    uint64_t step = best->period ? best->period : 1;
    best->due += step;
    // Missed periods are skipped rather than repeated: with period 10 and due 100, taking it at
    // 135 first gives 110, which is still at or before 135, so the next tick becomes 145.
    if (best->due <= now) best->due = now + step;
    best->order = nextOrder_++;
    return best->id;
}

std::optional<PostedMessage> TimerQueue::takeMessage() {
    if (messages_.empty()) return std::nullopt;
    PostedMessage m = std::move(messages_.front());
    messages_.pop_front();
    return m;
}

}  // namespace kvr::platform
