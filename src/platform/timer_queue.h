// Window timers and posted messages without a clock of their own: both backends keep their
// pending work here and ask it what is due at a given time.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/event_loop.h"

namespace kvr::platform {

class TimerQueue {
public:
    // Starts or restarts timer `id` at time `now` (first tick at now + period).
    void set(int id, uint32_t periodMs, uint64_t now);
    void kill(int id);
    bool has(int id) const;
    size_t timerCount() const { return timers_.size(); }

    // The earliest time any timer is due, if there is one.
    std::optional<uint64_t> nextDue() const;
    // Takes the timer that is due first at or before `now` (ties: the one started first) and
    // schedules its next tick; returns its identifier. Like window timers, a late timer ticks
    // once, not once per missed period.
    std::optional<int> takeDue(uint64_t now);
    // Its due time, when the timer exists.
    std::optional<uint64_t> dueTime(int id) const;

    void post(PostedMessage message) { messages_.push_back(std::move(message)); }
    bool hasMessages() const { return !messages_.empty(); }
    std::optional<PostedMessage> takeMessage();

    void clear() {
        timers_.clear();
        messages_.clear();
    }

private:
    struct Timer {
        int id;
        uint32_t period;
        uint64_t due;
        uint64_t
            order;  // when two timers are due at the same time, the earlier-set one ticks first
    };
    std::vector<Timer> timers_;
    std::deque<PostedMessage> messages_;
    uint64_t nextOrder_ = 0;
};

}  // namespace kvr::platform
