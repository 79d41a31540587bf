// The picture window: a child of the player window that shows one picture file at its own size
// (ViewImage), laid over the page. Created on first use; a newly loaded picture replaces the
// previous one.
#pragma once

#include "document/project.h"
#include "gfx/geometry.h"
#include "gfx/surface.h"

namespace kvr::presentation {

class PictureWindow {
public:
    // Shows `picture`, the window sized to it; `centre` places it over the middle of a parent
    // of size `parent`, otherwise it keeps its place. False (nothing changes) for an empty
    // picture or one too large to show.
    bool show(const document::Picture& picture, bool centre, gfx::Size parent);
    bool shown() const { return shown_; }
    gfx::Rect rect() const;
    void composite(gfx::Surface& frame) const;

private:
    gfx::Surface surface_;
    gfx::Point origin_{};
    bool shown_ = false;
};

}  // namespace kvr::presentation
