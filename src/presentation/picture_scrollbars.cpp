// Scroll bars of pictures in viewer mode (see picture_scrollbars.h).
#include "presentation/picture_scrollbars.h"

#include <algorithm>

#include "gfx/canvas.h"
#include "gfx/surface.h"
#include "presentation/picture_transform_ops.h"
#include "presentation/presenter.h"

namespace kvr::presentation {

namespace {

// Each arrow is a square as long as the bar is thick, so each end of the bar loses kThickness
// pixels of track.
constexpr int kArrow = PictureScrollBars::kThickness;
constexpr int kShortestThumb = 8;

struct ThumbGeometry {
    int64_t start = 0, length = 0;  // along the bar, from its start
    bool shown = false;
};

int64_t alongLength(const PictureScrollBars::Bar& bar) {
    return bar.horizontal ? bar.strip.width() : bar.strip.height();
}

// The thumb is proportional to page / span over the track between the arrows. e.g. a 200-pixel bar
// has a 168-pixel track, and an object 200 wide over a 400-wide picture (span 400, page 200) gets
// an 84-pixel thumb, starting at 16 when the position is at the minimum.
ThumbGeometry thumbOf(const PictureScrollBars::Bar& bar) {
    ThumbGeometry g;
    const int64_t track = alongLength(bar) - 2 * kArrow;
    const ScrollInfo& i = bar.info;
    const int64_t span = i.maximum - i.minimum + 1;
    // When there is nothing to scroll (the page covers the span) or no room between the arrows,
    // there is no thumb.
    if (track <= 0 || span <= 0 || i.page >= span) return g;
    g.length = std::max<int64_t>(kShortestThumb, track * i.page / span);
    // On a short track the 8-pixel floor can exceed the track, and then the thumb is hidden.
    if (g.length > track) return g;
    const int64_t room = span - i.page;
    const int64_t at = std::clamp<int64_t>(i.position - i.minimum, 0, room);
    g.start = kArrow + (track - g.length) * at / std::max<int64_t>(1, room);
    g.shown = true;
    return g;
}

// Turns a span [from, to) along the bar into a rectangle across the bar's full thickness, clamped
// to the coordinate range.
gfx::Rect partRect(const PictureScrollBars::Bar& bar, int64_t from, int64_t to) {
    const gfx::Rect& s = bar.strip;
    if (bar.horizontal)
        return {gfx::clampCoord(s.left + from), s.top, gfx::clampCoord(s.left + to), s.bottom};
    return {s.left, gfx::clampCoord(s.top + from), s.right, gfx::clampCoord(s.top + to)};
}

void paintBar(gfx::Canvas& c, const PictureScrollBars::Bar& bar, int heldPart) {
    const int64_t length = alongLength(bar);
    c.fillRect(bar.strip, gfx::Brush::solid(0xE0E0E0));
    const unsigned back = bar.horizontal ? gfx::dfcs::kScrollLeft : gfx::dfcs::kScrollUp;
    const unsigned forward = bar.horizontal ? gfx::dfcs::kScrollRight : gfx::dfcs::kScrollDown;
    // On a bar shorter than two arrows each arrow gets half the length, so the arrows never
    // overlap.
    const int64_t arrow = std::min<int64_t>(kArrow, length / 2);
    c.drawFrameControl(partRect(bar, 0, arrow), gfx::dfc::kScroll,
                       back | (heldPart == -1 ? gfx::dfcs::kPushed | gfx::dfcs::kFlat : 0));
    c.drawFrameControl(partRect(bar, length - arrow, length), gfx::dfc::kScroll,
                       forward | (heldPart == 1 ? gfx::dfcs::kPushed | gfx::dfcs::kFlat : 0));
    const ThumbGeometry thumb = thumbOf(bar);
    if (!thumb.shown) return;
    // A held track half is shaded: part −2 lies between the back arrow and the thumb, and part 3
    // lies between the thumb and the forward arrow.
    if (heldPart == -2) c.fillRect(partRect(bar, kArrow, thumb.start), gfx::Brush::solid(0x808080));
    if (heldPart == 3)
        c.fillRect(partRect(bar, thumb.start + thumb.length, length - kArrow),
                   gfx::Brush::solid(0x808080));
    c.drawFrameControl(partRect(bar, thumb.start, thumb.start + thumb.length), gfx::dfc::kButton,
                       gfx::dfcs::kButtonPush);
}

// Bars of objects that fail this test are neither painted nor take presses.
bool shown(const ObjectRecord& object) { return object.hidden == 0 && object.shown != 0; }

}  // namespace

// e.g. an object 200 wide over a 400-wide picture gives −200 … 199, page 200 and position −200 −
// scroll; over a 100-wide picture it gives 0 … 199, page 100 and position scroll.
ScrollInfo scrollInfoFor(int64_t size, int64_t picture, int64_t scroll) {
    ScrollInfo info;
    info.maximum = size - 1;
    if (size >= picture) {
        info.minimum = 0;
        info.page = picture;
        info.position = scroll;
    } else {
        info.minimum = size - picture;
        info.page = size;
        info.position = (size - picture) - scroll;
    }
    return info;
}

// The mapping is its own inverse, so one formula serves both ways: minimum −200 and position −150
// give scroll −50, and scroll −50 gives position −150 back.
int64_t scrollForPosition(const ScrollInfo& info, int64_t position) {
    return info.minimum < 0 ? info.minimum - position : position;
}

// Results are not clamped here. SCROLL_BOTTOM is the last position at which a full page fits, and
// codes without a case keep the current position.
int64_t positionForCode(const ScrollInfo& info, int code, int64_t track) {
    switch (code) {
    case SCROLL_LINE_BACK: return info.position - 1;
    case SCROLL_LINE_FORWARD: return info.position + 1;
    case SCROLL_PAGE_BACK: return info.position - info.page;
    case SCROLL_PAGE_FORWARD: return info.position + info.page;
    case SCROLL_THUMB_TRACK: return track;
    case SCROLL_TOP: return info.minimum;
    case SCROLL_BOTTOM: return info.maximum - info.page + 1;
    default: return info.position;
    }
}

// Entries are matched by object address, and the stored pointer is dereferenced when painting and
// pressing, so an entry has to be removed before its object goes away.
PictureScrollBars::Entry* PictureScrollBars::entryFor(const ObjectRecord& object) {
    for (Entry& e : entries_)
        if (e.object == &object) return &e;
    return nullptr;
}

const PictureScrollBars::Bar* PictureScrollBars::find(const ObjectRecord& object,
                                                      bool horizontal) const {
    for (const Entry& e : entries_)
        if (e.object == &object)
            for (const Bar& b : e.bars)
                if (b.horizontal == horizontal) return &b;
    return nullptr;
}

void PictureScrollBars::invalidateStrips(Presenter& presenter, const Entry& entry) {
    for (const Bar& b : entry.bars) presenter.invalidate(b.strip);
    presenter.noteLayersChanged();
}

// There is no presenter here, so the strips are not invalidated now; they wait in removedStrips_,
// and a held grab on the object is dropped.
void PictureScrollBars::remove(ObjectRecord& object) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.object == &object; });
    if (it == entries_.end()) return;
    if (held_.object == &object) held_ = {};
    // The page under the bars shows again at the next repaint.
    removedStrips_.insert(removedStrips_.end(), it->bars.begin(), it->bars.end());
    entries_.erase(it);
}

// Unlike remove, this invalidates every strip at once.
void PictureScrollBars::removeAll(Presenter& presenter) {
    for (Entry& e : entries_) invalidateStrips(presenter, e);
    entries_.clear();
    held_ = {};
}

void PictureScrollBars::build(Presenter& presenter, ObjectRecord& object) {
    remove(object);
    // Strips of every object removed since the last build are repainted here, not just this
    // object's strips.
    for (const Bar& b : removedStrips_) presenter.invalidate(b.strip);
    removedStrips_.clear();
    presenter.noteLayersChanged();
    const PictureTransformer view(presenter, object);
    // An object that fails any of these conditions ends with no bars, though its old strips were
    // already queued for repaint above.
    if (object.picture(1).empty() || object.isClone != 0 || view.transformMode() ||
        object.centrePicture != 0 || object.scrollBars == 0)
        return;
    const gfx::Size picture = view.shownSize();
    const gfx::Rect r = gfx::normalized(
        gfx::Rect{object.rect.left, object.rect.top, object.rect.right, object.rect.bottom});
    Entry entry{&object, {}};
    // A bar appears only on an axis where the shown size and the object size differ. The
    // horizontal strip lies just below the object and the vertical one just right of it, and the
    // corner between them is left uncovered.
    if (picture.cx != r.width()) {
        Bar bar{true,
                scrollInfoFor(r.width(), picture.cx, object.scroll.x),
                {r.left, r.bottom, r.right, gfx::clampCoord(int64_t{r.bottom} + kThickness)}};
        entry.bars.push_back(bar);
    }
    if (picture.cy != r.height()) {
        Bar bar{false,
                scrollInfoFor(r.height(), picture.cy, object.scroll.y),
                {r.right, r.top, gfx::clampCoord(int64_t{r.right} + kThickness), r.bottom}};
        entry.bars.push_back(bar);
    }
    // When the sizes are equal on both axes, the object gets no entry at all.
    if (entry.bars.empty()) return;
    invalidateStrips(presenter, entry);
    entries_.push_back(std::move(entry));
}

void PictureScrollBars::setPosition(Presenter& presenter, ObjectRecord& object, bool horizontal,
                                    int64_t scroll) {
    Entry* entry = entryFor(object);
    if (entry == nullptr) return;
    for (Bar& b : entry->bars) {
        if (b.horizontal != horizontal) continue;
        // Only the position changes; minimum and page stay as build set them, so a picture of a
        // new size needs a new build.
        b.info.position = b.info.minimum < 0 ? b.info.minimum - scroll : scroll;
        presenter.invalidate(b.strip);
        presenter.noteLayersChanged();
    }
}

void PictureScrollBars::scrollMessage(Presenter& presenter, ObjectRecord& object, bool horizontal,
                                      int code, int64_t track) {
    const Bar* bar = find(object, horizontal);
    if (bar == nullptr) return;
    // The bar's own position is not moved here; setPosition does that.
    const int64_t scroll = scrollForPosition(bar->info, positionForCode(bar->info, code, track));
    PictureTransformer view(presenter, object);
    if (horizontal)
        view.setScroll(scroll, object.scroll.y);
    else
        view.setScroll(object.scroll.x, scroll);
    presenter.invalidate(gfx::normalized(
        gfx::Rect{object.rect.left, object.rect.top, object.rect.right, object.rect.bottom}));
}

bool PictureScrollBars::press(Presenter& presenter, int x, int y) {
    // The bars made last are on top.
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) {
        // A hidden object's bars let the press fall through to the bars beneath.
        if (!shown(*e->object)) continue;
        for (const Bar& b : e->bars) {
            if (!b.strip.contains(x, y)) continue;
            const int64_t along =
                b.horizontal ? int64_t{x} - b.strip.left : int64_t{y} - b.strip.top;
            const int64_t length = alongLength(b);
            const ThumbGeometry thumb = thumbOf(b);
            ObjectRecord& object = *e->object;
            const bool horizontal = b.horizontal;
            held_ = {&object, horizontal, 0, 0};
            // e.g. on a 200-pixel bar, along 0 … 15 is the back arrow and along 184 … 199 is the
            // forward arrow.
            if (along < kArrow) {
                held_.part = -1;
                scrollMessage(presenter, object, horizontal, SCROLL_LINE_BACK);
            } else if (along >= length - kArrow) {
                held_.part = 1;
                scrollMessage(presenter, object, horizontal, SCROLL_LINE_FORWARD);
            } else if (thumb.shown && along >= thumb.start && along < thumb.start + thumb.length) {
                held_.part = 2;
                // The grab offset keeps the same point of the thumb under the pointer while
                // dragging.
                held_.grab = along - thumb.start;
            } else if (thumb.shown) {
                const bool back = along < thumb.start;
                held_.part = back ? -2 : 3;
                scrollMessage(presenter, object, horizontal,
                              back ? SCROLL_PAGE_BACK : SCROLL_PAGE_FORWARD);
            }
            // A press between the arrows when there is no thumb still takes the pointer, with part
            // 0.
            presenter.noteLayersChanged();
            return true;
        }
    }
    return false;
}

bool PictureScrollBars::drag(Presenter& presenter, int x, int y) {
    if (held_.object == nullptr) return false;
    // Any held part keeps the pointer captured, but only the thumb follows it.
    if (held_.part != 2) return true;
    const Bar* bar = find(*held_.object, held_.horizontal);
    if (bar == nullptr) return true;
    const ThumbGeometry thumb = thumbOf(*bar);
    const int64_t track = alongLength(*bar) - 2 * kArrow;
    const int64_t along =
        (held_.horizontal ? int64_t{x} - bar->strip.left : int64_t{y} - bar->strip.top) -
        held_.grab;
    const ScrollInfo& i = bar->info;
    const int64_t room = i.maximum - i.minimum + 1 - i.page;
    const int64_t free = track - thumb.length;
    if (!thumb.shown || free <= 0 || room <= 0) return true;
    const int64_t at = std::clamp<int64_t>(along - kArrow, 0, free);
    // Maps the thumb offset back to a position with rounding: track 168, thumb 84 (free 84), room
    // 200, minimum −200 and an offset of 42 give −200 + 8442 / 84 = −100.
    const int64_t position = i.minimum + (at * room + free / 2) / free;
    scrollMessage(presenter, *held_.object, held_.horizontal, SCROLL_THUMB_TRACK, position);
    return true;
}

bool PictureScrollBars::release(Presenter& presenter) {
    if (held_.object == nullptr) return false;
    // Repainting the strips clears the pressed look of the released part.
    if (Entry* e = entryFor(*held_.object)) invalidateStrips(presenter, *e);
    held_ = {};
    return true;
}

void PictureScrollBars::paint(Presenter& /*presenter*/, gfx::Surface& frame) {
    if (entries_.empty()) return;
    gfx::Canvas canvas(frame);
    for (const Entry& e : entries_) {
        if (!shown(*e.object)) continue;
        for (const Bar& b : e.bars)
            paintBar(canvas, b,
                     held_.object == e.object && held_.horizontal == b.horizontal ? held_.part : 0);
    }
}

void paintPictureScrollBars(Presenter& presenter, gfx::Surface& frame) {
    presenter.pictureScrollBars().paint(presenter, frame);
}

}  // namespace kvr::presentation
