// The page transition layer: step counts, the timer, the effect's start and end (see
// transitions.h); the pixels are computed by transition_kernels.
#include "presentation/transitions.h"

#include <algorithm>
#include <cstring>

#include "gfx/surface.h"
#include "platform/event_loop.h"

namespace kvr::presentation {

// Row y of the top-down surface goes to buffer row height−1−y, so the copy ends up bottom-up. An
// invalid surface, or a size that create rejects, gives an empty picture.
TransitionPicture toTransitionPicture(const gfx::Surface& surface) {
    TransitionPicture p = TransitionPicture::create(surface.width(), surface.height());
    if (p.empty() || !surface.valid()) return {};
    for (int32_t y = 0; y < p.height; ++y)
        std::memcpy(p.row(p.height - 1 - y), surface.row(y),
                    static_cast<size_t>(p.width) * sizeof(uint32_t));
    return p;
}

PageTransition::PageTransition(platform::EventLoop* loop) : loop_(loop) {
    // The window's constructor draws four values from the generator before any effect.
    for (int i = 0; i < 4; ++i) rand_.next();
}

// The loop may already be gone when the view is: its timer is not touched here (a tick that
// finds no transition kills it).
PageTransition::~PageTransition() = default;

// The old picture is also copied into output_, so the layer first shows the old page unchanged. A
// refused call leaves every member untouched.
bool PageTransition::prepare(const gfx::Surface& oldPage, TransitionSettings settings) {
    if (busy_ || settings.effect < 1) return false;
    TransitionPicture picture = toTransitionPicture(oldPage);
    if (picture.empty()) return false;
    settings_ = std::move(settings);
    output_ = picture;
    old_ = std::move(picture);
    prepared_ = true;
    return true;
}

bool PageTransition::run(const gfx::Surface& newPage) {
    if (!prepared_ || busy_) return false;
    // Cleared before any check, so a failed run needs a fresh prepare before it can be tried
    // again.
    prepared_ = false;
    new_ = toTransitionPicture(newPage);
    if (new_.empty() || new_.width != old_.width || new_.height != old_.height) {
        old_ = {};
        output_ = {};
        new_ = {};
        return false;
    }
    busy_ = true;
    const int64_t d = settings_.durationMs;
    // Effects 13 and up are driven by time. t_ starts at 0 and rises by 10/d per tick, with d at
    // least 100 ms; for 500 ms the step is 0.02, so t_ passes 1 after about 50 ticks. Their work
    // data draw from rand_, whose position depends on every effect built before.
    if (settings_.effect >= 13) {
        t_ = 0;
        increment_ = 10.0 / static_cast<double>(std::max<int64_t>(d, 100));
        switch (settings_.effect) {
        case 13: burn_ = makeBurnField(old_.width, old_.height, rand_); break;
        case 14:
        case 15: explode_ = makeExplodeTargets(old_.width, old_.height, rand_); break;
        case 16:
        case 17: roll_ = std::make_unique<RollTable>(makeRollTable()); break;
        case 18:
            // If no candidate loads, the effect still runs for its time, and output_ keeps the old
            // page.
            if (library_.load(settings_.libraryCandidates))
                library_.setUp(output_.pixels.data(), old_.pixels.data(), new_.pixels.data(),
                               output_.width, output_.height, settings_.param1);
            break;
        default: break;
        }
    }
    // Step count and interval are worked out for every effect; the time-driven ones use interval_
    // only as their tick period.
    steps_ = transitionSteps(d);
    remaining_ = steps_;
    interval_ = transitionInterval(d, steps_);
    if (loop_ != nullptr) loop_->setTimer(TIMER_TRANSITION, interval_);
    return true;
}

void PageTransition::render() {
    const TransitionFrames frames{old_, new_, output_};
    switch (settings_.effect) {
    case 13: renderBurn(frames, burn_, t_); break;
    case 14: renderExplode(frames, explode_, t_, false); break;
    case 15: renderExplode(frames, explode_, t_, true); break;
    case 16:
    case 17:
        if (roll_) renderRoll(frames, *roll_, t_, settings_.effect == 17);
        break;
    case 18:
        // Without a library, or without "Next", the old picture stays until the time is up.
        if (library_.hasNext()) library_.next(static_cast<float>(t_));
        break;
    default: {
        const TransitionMask mask{settings_.mask.empty() ? nullptr : settings_.mask.data(),
                                  settings_.maskWidth, settings_.maskHeight, settings_.param1 != 0,
                                  settings_.param2 != 0};
        renderSteppedEffect(settings_.effect, frames, steps_, remaining_, mask);
        break;
    }
    }
}

// Effects up to 12 render with remaining_ going from steps_ down to 0, so there are steps_+1
// renders (for example 10 down to 0 for 10 steps). The others raise t_ before drawing, so t_ = 0
// is never rendered and finish comes on the first tick that takes t_ past 1.
bool PageTransition::tick() {
    if (!busy_) {
        if (loop_ != nullptr) loop_->killTimer(TIMER_TRANSITION);
        return false;
    }
    if (settings_.effect <= 12) {
        render();
        if (--remaining_ < 0) {
            finish();
            return false;
        }
        return true;
    }
    t_ += increment_;
    if (t_ > 1) {
        finish();
        return false;
    }
    render();
    return true;
}

void PageTransition::click() { finish(); }

// Unlike a click, this also drops a pending prepare and unloads the library.
void PageTransition::stop() {
    prepared_ = false;
    finish();
    library_.unload();
}

void PageTransition::freeWorkData() {
    burn_ = {};
    explode_ = {};
    roll_.reset();
}

// Emptying the pictures makes composite draw nothing. The effect-18 library stays loaded until
// stop or the next load.
void PageTransition::finish() {
    if (loop_ != nullptr) loop_->killTimer(TIMER_TRANSITION);
    busy_ = false;
    freeWorkData();
    old_ = {};
    new_ = {};
    output_ = {};
}

// Only the overlap of frame and output is copied, and the rows are flipped back to top-down order.
void PageTransition::composite(gfx::Surface& frame) const {
    if (!busy_ || output_.empty()) return;
    const int32_t w = std::min(frame.width(), output_.width);
    const int32_t h = std::min(frame.height(), output_.height);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(frame.row(y), output_.row(output_.height - 1 - y),
                    static_cast<size_t>(w) * sizeof(uint32_t));
}

}  // namespace kvr::presentation
