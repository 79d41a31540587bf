// The panorama viewer of Image viewer objects (kind 18): a window over the object's rectangle
// that shows a panoramic photograph and turns it while the left button is held, the farther the
// pointer from the press point the faster. The view holds one viewer at a time, made at page
// entry for the page's first Image viewer object. A band of the photograph can run another
// object's script when clicked.
#pragma once

#include <functional>
#include <string>

#include "document/project.h"
#include "gfx/canvas.h"
#include "presentation/panorama.h"

namespace kvr::presentation {

class Presenter;
using document::ObjectRecord;
using document::Page;

// The viewer's turning timer, every 50 ms while the button is held (our own identifier).
inline constexpr int TIMER_PANORAMA = 90030;

// The viewer's cursors (resource numbers): turning, the four directions and over the band.
enum PanoramaCursor : int {
    kPanoramaCursorTurn = 18004,
    kPanoramaCursorUp = 18020,
    kPanoramaCursorDown = 18021,
    kPanoramaCursorLeft = 18022,
    kPanoramaCursorRight = 18023,
    kPanoramaCursorBand = 18024,
};

class PanoramaViewer {
public:
    explicit PanoramaViewer(Presenter& presenter);

    // Page entry: the previous viewer goes; the page's first Image viewer object gets one and
    // its panorama is loaded.
    void pageEntered(Page& page);
    // The page is left or the player shuts down.
    void destroy();

    // Loads a panorama file (path macros already expanded) with a field of view and warp.
    // A file that is not a ".JPG" or does not decode shows "Cannot open image " + path.
    bool load(const std::string& file, int32_t fieldOfView, int32_t amplitude);

    bool exists() const { return object_ != nullptr; }
    bool shown() const;
    gfx::Rect rect() const;
    const Panorama& panorama() const { return panorama_; }
    bool dragging() const { return dragging_; }

    // Draws the view over the page (after the page's objects).
    void paint(gfx::Canvas& canvas);

    // Pointer in client coordinates. Each returns whether the viewer took the event.
    bool pointerDown(int x, int y);
    bool pointerMove(int x, int y);
    bool pointerUp(int x, int y);
    // The cursor the viewer asks for (0: the standard arrow), valid after a taken move.
    int cursor() const { return cursor_; }

    bool onTimer(int id);

private:
    int32_t bandScreenLeft() const;
    bool hasBand() const { return bandWidth_ != 0; }
    void repaint();

    Presenter& presenter_;
    ObjectRecord* object_ = nullptr;
    Panorama panorama_;
    gfx::Surface view_;
    bool viewDirty_ = true;
    bool dragging_ = false;
    gfx::Point press_{};
    int32_t speedX_ = 0, speedY_ = 0;
    int32_t bandLeft_ = 0, bandWidth_ = 0;
    std::string target_;
    int cursor_ = 0;
};

}  // namespace kvr::presentation
