/*
 * Drives the handler from the shared TimerQueue: each timer tick, input event or close request is
 * followed by draining the posted messages, so messages a handler posts run before the next timer
 * or input is handled.
 */
#include "platform/timer_loop.h"

namespace kvr::platform {

void TimerLoop::dispatchMessages() {
    // Checked before every message, so a handler that calls quit() stops the drain; the remaining
    // messages stay queued until clear().
    while (!quitting_) {
        auto m = queue_.takeMessage();
        if (!m) break;
        if (handler_) handler_->onMessage(*m);
    }
}

bool TimerLoop::dispatchTimer(uint64_t at) {
    auto id = queue_.takeDue(at);
    if (!id) return false;
    if (handler_) handler_->onTimer(*id);
    dispatchMessages();
    return true;
}

void TimerLoop::dispatchDue() {
    dispatchMessages();
    // now() is read again on each pass, so a timer that became due while earlier ones ran is also
    // taken.
    while (!quitting_ && dispatchTimer(now())) {
    }
}

void TimerLoop::dispatchInput(const InputEvent& event) {
    if (quitting_) return;
    if (handler_) handler_->onInput(event);
    dispatchMessages();
}

void TimerLoop::dispatchCloseRequest() {
    if (quitting_) return;
    if (handler_) handler_->onCloseRequest();
    dispatchMessages();
}

void TimerLoop::clear() {
    queue_.clear();
    handler_ = nullptr;
    quitting_ = false;
    code_ = 0;
}

}  // namespace kvr::platform
