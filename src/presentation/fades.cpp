// Objects fading out: every 100 ms the fade value (and with it the opacity that blended pictures
// are drawn with) shrinks by 1.4; at 0.1 or below the object is hidden and gets its opacity back.
// Each layer has its own timer: 6 for the master layer, 5 for the master page, 1 for a page.
#include "presentation/presenter.h"

namespace kvr::presentation {

namespace {

constexpr uint32_t kFadeTickMs = 100;

}  // namespace

// Every page other than the two master ones shares one timer.
int Presenter::fadeTimerFor(const Page& page) const {
    if (page.pageName == kMasterLayerName) return TIMER_FADE_MASTER_LAYER;
    if (page.pageName == kMasterPageName) return TIMER_FADE_MASTER_PAGE;
    return TIMER_FADE_PAGE;
}

// A group gets no fade state of its own. Each member found on the same page fades instead, while
// nested groups and repeated names are skipped. An object already fading keeps its current value,
// because the start value is not reset.
void Presenter::startFade(Page& page, ObjectRecord& object, double start) {
    if (object.kind == KIND_GROUP) {
        VisitedObjects visited{&object};
        for (const std::string& member : object.lines) {
            ObjectRecord* m = Stage::findObjectOnPage(page, member, false);
            if (m == nullptr || m->kind == KIND_GROUP || !visited.insert(m).second) continue;
            startFade(page, *m, start);
        }
        return;
    }
    FadeState& fade = stage_.runtime(object).fade;
    if (fade.fading) return;
    fade.savedOpacity = object.opacity;
    fade.value = start;
    fade.fading = true;
    // The per-page count lets fadeTick stop the timer once no object on that page is fading.
    ++fadingCount_[&page];
    startTimer(fadeTimerFor(page), kFadeTickMs);
}

// Restores the opacity without hiding the object. The timer is left running until the next tick
// sees a count of 0.
void Presenter::cancelFade(ObjectRecord& object) {
    FadeState& fade = stage_.runtime(object).fade;
    if (!fade.fading) return;
    fade.fading = false;
    object.opacity = fade.savedOpacity;
    if (Page* page = stage_.pageHolding(&object)) {
        int& count = fadingCount_[page];
        // The count never goes below 0.
        if (count > 0) --count;
    }
}

bool Presenter::isFading(const ObjectRecord& object) { return stage_.runtime(object).fade.fading; }

// Goes over the master layer, the current page and the master page. A page that has not started is
// skipped.
void Presenter::fadeTick() {
    Page* layers[3] = {&stage_.masterLayer(), stage_.currentPage(), &stage_.masterPage()};
    for (Page* page : layers) {
        if (page == nullptr) continue;
        int& count = fadingCount_[page];
        for (ObjectRecord& object : page->objects) {
            FadeState& fade = stage_.runtime(object).fade;
            if (!fade.fading) continue;
            if (fade.value > 0.1) {
                // Dividing by 1.4 each tick from 1.0 gives 0.714, 0.510, 0.364, 0.260, 0.186,
                // 0.133 and then 0.095. The eighth tick, about 800 ms in, hides the object.
                fade.value *= 0.7142857142857143;
                object.opacity = fade.value;
            } else {
                fade.fading = false;
                object.opacity = fade.savedOpacity;
                if (count > 0) --count;
                setHidden(*page, object, true);
            }
            // The redraw area is widened by 2 pixels on each side.
            invalidate(gfx::inflate(objectBounds(object), 2, 2));
        }
        // A page with no fading objects has its timer stopped, even one that never had a fade.
        if (count == 0) killTimer(fadeTimerFor(*page));
    }
}

// Ends every fade at once and restores the opacities, but does not hide the objects, unlike a
// finished fade.
void Presenter::stopFades(Page& page) {
    for (ObjectRecord& object : page.objects) {
        FadeState& fade = stage_.runtime(object).fade;
        if (!fade.fading) continue;
        fade.fading = false;
        object.opacity = fade.savedOpacity;
    }
    fadingCount_[&page] = 0;
    killTimer(fadeTimerFor(page));
}

}  // namespace kvr::presentation
