/*
 * Drives virtual time. advance moves the clock to each due timer in turn, and run keeps advancing
 * until quit or until no timer falls within a virtual hour. moveClock reports each move to the
 * listener. AnswerQueues::push sorts session answers into one queue per dialog kind.
 */
#include "platform/headless/headless_backend.h"

namespace kvr::platform::headless {

void AnswerQueues::push(const SessionStep& step) {
    switch (step.answerKind) {
    case AnswerKind::Message: message.push_back(step); break;
    case AnswerKind::Open: open.push_back(step); break;
    case AnswerKind::Save: save.push_back(step); break;
    case AnswerKind::Folder: folder.push_back(step); break;
    case AnswerKind::Colour: colour.push_back(step); break;
    case AnswerKind::List: list.push_back(step); break;
    }
}

void HeadlessLoop::advance(uint64_t ms) {
    uint64_t target = now_ + ms;
    // Posted messages are handled before any timer that is due.
    dispatchMessages();
    while (!quitting()) {
        auto due = queue().nextDue();
        if (!due || *due > target) break;
        moveClock(*due);
        // A false result from dispatchTimer ends the loop early; the clock still moves on to the
        // target.
        if (!dispatchTimer(now_)) break;
        // A nested pause inside the handler may have moved the clock past the target.
        if (now_ > target) target = now_;
    }
    moveClock(target);
}

// The clock never goes backwards, and the listener is called only on a real move.
void HeadlessLoop::moveClock(uint64_t to) {
    if (to <= now_) return;
    now_ = to;
    if (clockListener_) clockListener_(now_);
}

int HeadlessLoop::run() {
    const uint64_t limit = now_ + 3600 * 1000;
    pump();
    while (!quitting()) {
        auto due = queue().nextDue();
        if (!due || *due > limit) break;
        // Steps straight to the next due timer; a timer that is already due is handled with a zero
        // advance.
        advance(*due > now_ ? *due - now_ : 0);
    }
    return exitCode();
}

}  // namespace kvr::platform::headless
