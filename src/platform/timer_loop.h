// The part of an event loop that both backends share: the timer table, the posted messages,
// and the order in which they reach the handler. A backend adds its clock (now()), how it
// waits, and where its input comes from.
#pragma once

#include <cstdint>

#include "platform/event_loop.h"
#include "platform/timer_queue.h"

namespace kvr::platform {

class TimerLoop : public EventLoop {
public:
    void setTimer(int id, uint32_t periodMs) override { queue_.set(id, periodMs, now()); }
    void killTimer(int id) override { queue_.kill(id); }
    bool hasTimer(int id) const override { return queue_.has(id); }
    void post(PostedMessage message) override { queue_.post(std::move(message)); }
    void setHandler(EventHandler* handler) override { handler_ = handler; }
    void quit(int code) override {
        quitting_ = true;
        code_ = code;
    }
    bool quitting() const override { return quitting_; }

    EventHandler* handler() const { return handler_; }
    int exitCode() const { return code_; }

protected:
    const TimerQueue& queue() const { return queue_; }

    // Hands every posted message to the handler, oldest first, until none is left or the
    // loop quits (messages posted meanwhile are included).
    void dispatchMessages();
    // Ticks the timer that is due first at or before `at` (see TimerQueue::takeDue), then
    // handles the messages it posted. False when no timer was due.
    bool dispatchTimer(uint64_t at);
    // Everything due now: the posted messages, then each due timer in turn followed by the
    // messages it posted, until nothing is due or the loop quits.
    void dispatchDue();
    // Hands an input event (or the close request) to the handler, then the messages it posted.
    void dispatchInput(const InputEvent& event);
    void dispatchCloseRequest();

    // Forgets timers, messages, the handler and a previous quit.
    void clear();

private:
    TimerQueue queue_;
    EventHandler* handler_ = nullptr;
    bool quitting_ = false;
    int code_ = 0;
};

}  // namespace kvr::platform
