// The picture operations of a Bitmap (and of Hot spot, Video, Polygon and Outline hot spot
// objects): in transform mode (`stretchToFit` set) the picture fills the object and can be
// resized, zoomed and turned about its origin; in viewer mode the picture is shown at a zoom
// inside a fixed rectangle and scrolled, with the player's scroll bars where it does not fit.
//
// Every operation initialises the object's transform state on first use, and rebuilds the
// object's scroll bars afterwards. Failures (no base size, a picture too large to make) leave
// the object unchanged.
#pragma once

#include "document/project.h"
#include "gfx/geometry.h"

namespace kvr::presentation {

class Presenter;
using document::ObjectRecord;

class PictureTransformer {
public:
    PictureTransformer(Presenter& presenter, ObjectRecord& object);

    // The size the transforms start from: picture 1's, else the outline's reference size.
    gfx::Size baseSize() const;
    // The picture shown now (picture 2 while it replaces picture 1) and its size.
    gfx::Size shownSize() const;
    bool transformMode() const { return object_.stretchToFit != 0; }

    void setOrigin(int x, int y);
    // The core step: the picture at size w × h turned by `degrees`, rendered into pictures 2
    // and 3 when `render`, the object's rectangle moved to the result when `place`. False when
    // nothing changed.
    bool apply(int64_t width, int64_t height, double degrees, bool render, bool place);

    void resize(int64_t width, int64_t height);
    void resizeToRect(const gfx::Rect& rect);
    void fitKeepingAspect();
    // `percent` ≥ 1; `source` is the object whose scroll position follows the zoom.
    void zoom(int64_t percent, ObjectRecord& source);
    void restore();
    void rotateBy(double degrees);
    void rotateTo(double degrees);
    // The scroll position, kept so that the picture covers the object where it can (or
    // centred); the scroll bars follow.
    void setScroll(int64_t x, int64_t y);

private:
    void initialise();
    void rebuild();
    bool allowedKind() const;

    Presenter& presenter_;
    ObjectRecord& object_;
};

}  // namespace kvr::presentation
