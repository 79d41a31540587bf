// The layers the player draws over the page, bottom to top: the scroll bars of pictures in
// viewer mode, the page transition and the picture window. Each is a window of its own in the
// original player; here they are composited over the painted page before it is presented.
#include "gfx/surface.h"
#include "presentation/picture_scrollbars.h"
#include "presentation/picture_transform_ops.h"
#include "presentation/picture_window.h"
#include "presentation/presenter.h"
#include "presentation/song_list_dialog.h"
#include "presentation/transition_library.h"
#include "presentation/transitions.h"

namespace kvr::presentation {

// The accessors create their layer on first use and return the same object afterwards.
// transitionBusy, paintLayers and the transition methods test the pointers directly instead, so
// merely checking or painting never creates a layer.
PageTransition& Presenter::transition() {
    if (!transition_) transition_ = std::make_unique<PageTransition>(services_.loop);
    return *transition_;
}

PictureWindow& Presenter::pictureWindow() {
    if (!pictureWindow_) pictureWindow_ = std::make_unique<PictureWindow>();
    return *pictureWindow_;
}

PictureScrollBars& Presenter::pictureScrollBars() {
    if (!scrollBars_) scrollBars_ = std::make_unique<PictureScrollBars>();
    return *scrollBars_;
}

// A size change resizes the picture to the object's own rect through PictureTransformer and
// returns without touching the scroll bars. Otherwise bars are rebuilt only when one of the two
// find lookups already has bars for the object, so a picture without bars gets none here.
void Presenter::followPicture(ObjectRecord& object, bool sizeChanged) {
    if (sizeChanged) {
        PictureTransformer(*this, object)
            .resizeToRect(
                {object.rect.left, object.rect.top, object.rect.right, object.rect.bottom});
        return;
    }
    // scrollBars_ is tested before find, so no bars object is created for the check.
    const bool hasBars = scrollBars_ && (scrollBars_->find(object, true) != nullptr ||
                                         scrollBars_->find(object, false) != nullptr);
    if (hasBars) scrollBars_->build(*this, object);
}

void Presenter::closeModal() {
    // With no modal open this does nothing. The rect is read before modal_ is cleared, so the area
    // it covered gets repainted.
    if (modal_ == nullptr) return;
    invalidate(modal_->rect());
    modal_ = nullptr;
    noteLayersChanged();
}

bool Presenter::transitionBusy() const { return transition_ && transition_->busy(); }

gfx::Surface Presenter::renderOffscreen() {
    const gfx::Size size = clientSize();
    // Each side is at least 1, so a zero or negative client size still gives a usable surface: a
    // client size of 0 × 300 paints into 1 × 300.
    gfx::Surface surface(std::max(1, size.cx), std::max(1, size.cy));
    paintArea(surface, surface.bounds());
    return surface;
}

void Presenter::prepareTransition() {
    Page* page = stage_.currentPage();
    // Nothing is prepared without a current page, for an effect below 1, or while a transition is
    // still running.
    if (page == nullptr || page->transition < 1 || transitionBusy()) return;
    TransitionSettings settings;
    settings.effect = page->transition;
    settings.durationMs = page->transitionTime;
    settings.param1 = page->transitionParam1;
    settings.param2 = page->transitionParam2;
    // The product is taken in 64 bits so two large sides cannot overflow. The mask is copied only
    // when both sides are positive and the stored bytes suffice, and extra bytes are dropped: a 4
    // × 3 mask with 20 stored bytes copies the first 12. Otherwise the settings keep no mask.
    const int64_t maskBytes = int64_t{page->transitionMaskWidth} * page->transitionMaskHeight;
    if (page->transitionMaskWidth > 0 && page->transitionMaskHeight > 0 &&
        maskBytes <= static_cast<int64_t>(page->transitionMask.size())) {
        settings.mask.assign(page->transitionMask.begin(),
                             page->transitionMask.begin() + maskBytes);
        settings.maskWidth = page->transitionMaskWidth;
        settings.maskHeight = page->transitionMaskHeight;
    }
    // For effect 18 the picture name is expanded when the service offers it. Each library
    // candidate is then mapped to a host file name, in the order transitionLibraryCandidates gives
    // them.
    if (settings.effect == 18 && !page->transitionPicture.empty()) {
        const std::string name = services_.expandPath
                                     ? services_.expandPath(page->transitionPicture)
                                     : page->transitionPicture;
        for (std::string& candidate : transitionLibraryCandidates(name, services_.playerFolder))
            settings.libraryCandidates.push_back(
                services_.hostFileName ? services_.hostFileName(candidate) : candidate);
    }
    transition().prepare(renderOffscreen(), std::move(settings));
}

bool Presenter::runTransition() {
    // Without a prepared transition, or when run fails, the layers are not marked changed.
    if (!transition_ || !transition_->prepared()) return false;
    // The page is drawn twice: Text objects size themselves on the first pass.
    renderOffscreen();
    if (!transition_->run(renderOffscreen())) return false;
    noteLayersChanged();
    return true;
}

bool Presenter::pressTransition() {
    // A click counts only while the transition runs; the whole window is repainted afterwards.
    if (!transitionBusy()) return false;
    transition_->click();
    invalidateAll();
    noteLayersChanged();
    return true;
}

void Presenter::transitionTick() {
    // A timer tick arriving with no transition stops its own timer.
    if (!transition_) {
        killTimer(TIMER_TRANSITION);
        return;
    }
    if (!transition_->tick()) invalidateAll();  // the layer hides: the page shows again
    noteLayersChanged();
}

void Presenter::paintLayers(gfx::Surface& frame) {
    // Later layers are drawn over earlier ones, so the picture window ends up above the transition
    // and the scroll bars.
    paintPictureScrollBars(*this, frame);
    if (transition_) transition_->composite(frame);
    if (pictureWindow_) pictureWindow_->composite(frame);
}

}  // namespace kvr::presentation
