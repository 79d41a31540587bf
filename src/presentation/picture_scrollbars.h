// The pair of scroll bars of a picture in viewer mode: a horizontal bar just below the object
// when the shown picture's width differs from the object's, a vertical bar just right of it
// when the heights differ. The player draws them over the page and drives them with the
// pointer (arrows step one pixel, the track a page, the thumb follows the pointer).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "document/project.h"
#include "gfx/geometry.h"

namespace kvr::gfx {
class Surface;
}

namespace kvr::presentation {

class Presenter;
using document::ObjectRecord;

// A bar's range, page and position as a scroll bar keeps them.
struct ScrollInfo {
    int64_t minimum = 0, maximum = 0, page = 0, position = 0;
};

// For an object `size` wide showing a picture `picture` wide at scroll position `scroll`:
// size ≥ picture: 0 … size − 1, page picture, position scroll; size < picture: size − picture …
// size − 1, page size, position (size − picture) − scroll.
ScrollInfo scrollInfoFor(int64_t size, int64_t picture, int64_t scroll);
// Bar position and scroll position convert both ways by position = minimum − scroll when the
// minimum is negative, else position = scroll.
int64_t scrollForPosition(const ScrollInfo& info, int64_t position);

// Scroll bar request codes (as the bar reports them).
enum ScrollCode : int {
    SCROLL_LINE_BACK = 0,
    SCROLL_LINE_FORWARD = 1,
    SCROLL_PAGE_BACK = 2,
    SCROLL_PAGE_FORWARD = 3,
    SCROLL_THUMB_POSITION = 4,
    SCROLL_THUMB_TRACK = 5,
    SCROLL_TOP = 6,
    SCROLL_BOTTOM = 7,
    SCROLL_END = 8,
};
// The bar position a request asks for (`track` for thumb tracking).
int64_t positionForCode(const ScrollInfo& info, int code, int64_t track);

class PictureScrollBars {
public:
    static constexpr int kThickness = 16;

    struct Bar {
        bool horizontal = true;
        ScrollInfo info;
        gfx::Rect strip;  // where the bar is drawn, in view coordinates
    };

    // Removes the object's bars and makes them again where its picture needs them (a Bitmap or
    // Video object with picture 1, not a clone, in viewer mode, not centred, with scrollBars).
    void build(Presenter& presenter, ObjectRecord& object);
    void remove(ObjectRecord& object);
    // Every bar goes (the page is left).
    void removeAll(Presenter& presenter);
    // A new scroll position of one axis: the bar follows.
    void setPosition(Presenter& presenter, ObjectRecord& object, bool horizontal, int64_t scroll);
    // A request from a bar of `object`: scrolls the picture and repaints it.
    void scrollMessage(Presenter& presenter, ObjectRecord& object, bool horizontal, int code,
                       int64_t track = 0);

    // The pointer on the bars (view coordinates). `press` is true when a bar took it.
    bool press(Presenter& presenter, int x, int y);
    bool drag(Presenter& presenter, int x, int y);
    bool release(Presenter& presenter);

    // Draws every shown bar over `frame`.
    void paint(Presenter& presenter, gfx::Surface& frame);

    const Bar* find(const ObjectRecord& object, bool horizontal) const;
    bool empty() const { return entries_.empty(); }

private:
    struct Entry {
        ObjectRecord* object = nullptr;
        std::vector<Bar> bars;
    };
    struct Held {
        ObjectRecord* object = nullptr;
        bool horizontal = true;
        int part = 0;  // -1 back arrow, 1 forward arrow, 2 thumb, -2/3 track back/forward
        int64_t grab = 0;
    };
    Entry* entryFor(const ObjectRecord& object);
    void invalidateStrips(Presenter& presenter, const Entry& entry);

    std::vector<Entry> entries_;
    std::vector<Bar> removedStrips_;  // bars taken away since the last build
    Held held_;
};

// Draws the scroll bars of `presenter` over `frame` (nothing when it has none).
void paintPictureScrollBars(Presenter& presenter, gfx::Surface& frame);

}  // namespace kvr::presentation
