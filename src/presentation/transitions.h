// The page transition: a layer laid over the whole view that plays one of 18 effects from the
// picture of the page being left to the picture of the new page, then hides itself and lets
// the page underneath show. A click on it ends the effect at once.
//
// The presenter prepares it before a page switch (grabbing the old picture and the page's
// transition settings) and runs it after the switch (with the new page rendered off screen).
// Every step runs on window timer TIMER_TRANSITION.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "presentation/transition_kernels.h"
#include "presentation/transition_library.h"

namespace kvr::gfx {
class Surface;
}

namespace kvr::platform {
class EventLoop;
}

namespace kvr::presentation {

// The transition layer's timer: one identifier of its own, apart from the page timers.
inline constexpr int TIMER_TRANSITION = 123456;

// The settings of the page being left.
struct TransitionSettings {
    int effect = 0;            // 0 or less: none
    int64_t durationMs = 500;  // negative: −duration steps of 1 ms
    std::vector<uint8_t> mask;
    int32_t maskWidth = 0, maskHeight = 0;
    int32_t param1 = 1, param2 = 0;
    std::vector<std::string> libraryCandidates;  // effect 18
};

class PageTransition {
public:
    explicit PageTransition(platform::EventLoop* loop);
    ~PageTransition();

    // Before the switch: keeps the old picture (client-sized) and the settings. Does nothing
    // while a transition is busy or when the effect is 0 or less. True when prepared.
    bool prepare(const gfx::Surface& oldPage, TransitionSettings settings);
    // After the switch: starts the effect towards `newPage`. False (and nothing shown) when not
    // prepared, busy, or the pictures differ in size; the caller then repaints normally.
    bool run(const gfx::Surface& newPage);
    // One tick of the timer; false once the effect has ended (the layer is hidden).
    bool tick();
    // A click on the layer: the effect ends and the layer hides.
    void click();
    // Ends the effect without a click (the view closes).
    void stop();

    bool busy() const { return busy_; }
    bool prepared() const { return prepared_; }
    int effect() const { return settings_.effect; }
    int64_t steps() const { return steps_; }
    uint32_t interval() const { return interval_; }
    // Copies the output picture over `frame` (the layer covers the whole view) while busy.
    void composite(gfx::Surface& frame) const;
    // The plug-in library of effect 18, when one loaded.
    const TransitionLibrary& library() const { return library_; }

private:
    void render();
    void finish();
    void freeWorkData();

    platform::EventLoop* loop_;
    TransitionSettings settings_;
    TransitionPicture old_, new_, output_;
    bool prepared_ = false;
    bool busy_ = false;
    int64_t steps_ = 0, remaining_ = 0;
    uint32_t interval_ = 1;
    double t_ = 0, increment_ = 0;
    CRand rand_;
    BurnField burn_;
    ExplodeTargets explode_;
    std::unique_ptr<RollTable> roll_;
    TransitionLibrary library_;
};

// A client-sized canvas picture turned into a bottom-up transition picture (and back).
TransitionPicture toTransitionPicture(const gfx::Surface& surface);

}  // namespace kvr::presentation
