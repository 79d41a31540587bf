#include "platform/headless/headless_backend.h"

namespace kvr::platform::headless {

void AnswerQueues::push(const SessionStep& step) {
    switch (step.answerKind) {
    case AnswerKind::Message: message.push_back(step); break;
    case AnswerKind::Open: open.push_back(step); break;
    case AnswerKind::Save: save.push_back(step); break;
    case AnswerKind::Folder: folder.push_back(step); break;
    case AnswerKind::Colour: colour.push_back(step); break;
    }
}

void HeadlessLoop::dispatchMessages() {
    while (!quitting_) {
        auto m = queue_.takeMessage();
        if (!m) break;
        if (handler_) handler_->onMessage(*m);
    }
}

void HeadlessLoop::pump() {
    dispatchMessages();
    while (!quitting_) {
        auto id = queue_.takeDue(now_);
        if (!id) break;
        if (handler_) handler_->onTimer(*id);
        dispatchMessages();
    }
}

void HeadlessLoop::advance(uint64_t ms) {
    uint64_t target = now_ + ms;
    dispatchMessages();
    while (!quitting_) {
        auto due = queue_.nextDue();
        if (!due || *due > target) break;
        if (*due > now_) now_ = *due;
        auto id = queue_.takeDue(now_);
        if (!id) break;
        if (handler_) handler_->onTimer(*id);
        dispatchMessages();
        // A nested pause inside the handler may have moved the clock past the target.
        if (now_ > target) target = now_;
    }
    if (target > now_) now_ = target;
}

int HeadlessLoop::run() {
    const uint64_t limit = now_ + 3600 * 1000;
    pump();
    while (!quitting_) {
        auto due = queue_.nextDue();
        if (!due || *due > limit) break;
        advance(*due > now_ ? *due - now_ : 0);
    }
    return code_;
}

void HeadlessLoop::deliver(const InputEvent& event) {
    if (quitting_) return;
    if (handler_) handler_->onInput(event);
    dispatchMessages();
}

void HeadlessLoop::requestClose() {
    if (quitting_) return;
    if (handler_) handler_->onCloseRequest();
    dispatchMessages();
}

void HeadlessLoop::reset() {
    queue_.clear();
    quitting_ = false;
    code_ = 0;
    handler_ = nullptr;
}

}  // namespace kvr::platform::headless
