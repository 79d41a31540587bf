// The window timers of pages and scripts: the page timer (go to a page or exit after a delay),
// the four one-shot script timers, the deferred start of an entry script and the clock.
#include <algorithm>

#include "platform/event_loop.h"
#include "platform/message_box.h"
#include "presentation/application_windows.h"
#include "presentation/browser_objects.h"
#include "presentation/media_playback.h"
#include "presentation/panorama_viewer.h"
#include "presentation/presenter.h"
#include "presentation/transitions.h"
#include "presentation/video_objects.h"
#include "script/runner.h"

namespace kvr::presentation {

int scriptTimerId(int slot) {
    static constexpr int kIds[4] = {TIMER_SCRIPT, TIMER_SCRIPT_A, TIMER_SCRIPT_B, TIMER_SCRIPT_C};
    return (slot >= 0 && slot < 4) ? kIds[slot] : TIMER_SCRIPT;
}

void Presenter::startTimer(int id, uint32_t ms) {
    if (services_.loop != nullptr) services_.loop->setTimer(id, ms);
}

void Presenter::killTimer(int id) {
    if (services_.loop != nullptr) services_.loop->killTimer(id);
}

void Presenter::setPageTimer(int mode, uint32_t delayMs, const std::string& target) {
    killTimer(TIMER_PAGE);
    pageTimerMode_ = mode;
    if (mode == 3) pageTimerTarget_ = target;
    startTimer(TIMER_PAGE, delayMs);
}

void Presenter::cancelPageTimer() {
    killTimer(TIMER_PAGE);
    pageTimerMode_ = 0;
}

void Presenter::userActed() {
    if (pageTimerMode_ == 3 && pageTimerTarget_ == "IF_IDLE") cancelPageTimer();
}

void Presenter::setScriptTimer(int slot, uint32_t delayMs, const std::string& target) {
    if (slot < 0 || slot > 3) return;
    const int id = scriptTimerId(slot);
    killTimer(id);
    scriptTimerTargets_[slot] = target;
    startTimer(id, delayMs);
}

bool Presenter::wait(uint32_t ms) {
    script::ScriptRunner* runner = services_.runner;
    if (runner == nullptr) return true;
    // Handle what is waiting first (this also clears an old page-change mark), then let the
    // clock run for the wait; a page change or quit during it ends the waiting script.
    if (!runner->pumpMessages()) return false;
    if (services_.loop == nullptr) return !runner->pageChanged() && !runner->aborted();
    // The wait goes in short slices so that a page change ends it soon after it happens.
    const uint64_t start = services_.loop->now();
    for (;;) {
        if (services_.loop->quitting() || runner->pageChanged() || runner->aborted()) return false;
        const uint64_t elapsed = services_.loop->now() - start;
        if (elapsed >= ms) return true;
        services_.loop->pumpFor(static_cast<uint32_t>(std::min<uint64_t>(ms - elapsed, 10)));
    }
}

void Presenter::runObjectScript(ObjectRecord& object) {
    if (services_.runner != nullptr) services_.runner->runCounted(object.script);
}

bool Presenter::onTimer(int id) {
    if (id >= 10 && id <= 99) {
        // Object timers: an Animated GIF's frame, an Audio visualization's refresh. A timer that
        // no object of the shown pages owns any more is stopped.
        const bool visualization = visualizationTick(id);
        if (!gifTick(id) && !visualization) killTimer(id);
        return true;
    }
    if (videos_->onTimer(id) || panoramaViewer_->onTimer(id) || appWindows_->onTimer(id) ||
        browsers_->onTimer(id))
        return true;
    if (media_->onTimer(id)) return true;
    switch (id) {
    case TIMER_PAGE: firePageTimer(); return true;
    case TIMER_FADE_PAGE:
    case TIMER_FADE_MASTER_PAGE:
    case TIMER_FADE_MASTER_LAYER: fadeTick(); return true;
    case TIMER_SCRIPT: fireScriptTimer(0); return true;
    case TIMER_SCRIPT_A: fireScriptTimer(1); return true;
    case TIMER_SCRIPT_B: fireScriptTimer(2); return true;
    case TIMER_SCRIPT_C: fireScriptTimer(3); return true;
    case TIMER_DEFERRED_START:
        if (!windowVisible_) return true;
        killTimer(TIMER_DEFERRED_START);
        if (enterPending_) {
            enterPending_ = false;
            if (Page* page = stage_.currentPage()) runBlock(page->enterScript);
        }
        return true;
    case TIMER_CLOCK: refreshClock(); return true;
    case TIMER_EFFECTS: effectTick(); return true;
    case TIMER_TRANSITION: transitionTick(); return true;
    default: return false;
    }
}

void Presenter::firePageTimer() {
    killTimer(TIMER_PAGE);
    killTimer(TIMER_SCRIPT);
    const int mode = pageTimerMode_;
    pageTimerMode_ = 0;
    if (mode == 2) {
        if (services_.exitPlayer) services_.exitPlayer();
        return;
    }
    if (mode != 3) return;
    const std::string target = pageTimerTarget_;
    if (target.empty() || target == "IF_IDLE") {
        switchPage(-1, -1, static_cast<int>(NavigationMode::Next), "");
    } else if (target == "THIS_SCRIPT") {
        if (Page* page = stage_.currentPage()) runBlock(page->enterScript);
    } else if (target == "THIS_PAGE") {
        takeDownPage();
        enterPage();
        runEnterScript(1);
        invalidateAll();
    } else {
        if (services_.runner != nullptr) services_.runner->setPageChanged();
        prepareTransition();
        const bool changed = goToPageNamed(target, true);
        // A name that finds no page still re-creates the current page's components.
        enterPage();
        if (!runTransition()) invalidateAll();
        if (changed) runEnterScript(1);
    }
}

void Presenter::fireScriptTimer(int slot) {
    killTimer(scriptTimerId(slot));
    const std::string target = scriptTimerTargets_[slot];
    if (target.empty()) return;
    if (ObjectRecord* object = findTarget(target)) runObjectScript(*object);
}

}  // namespace kvr::presentation
