// Canvas state, clipping, spans and fills.
#include "gfx/canvas.h"

#include <algorithm>

#include "gfx/kernels.h"

namespace kvr::gfx {

namespace {

// Each case applies one of the sixteen binary raster operations to a destination pixel `d` and pen
// pixel `p`. Results that use `~` are masked with 0xFFFFFF, so the top byte comes out cleared. For
// example, XorPen with d=0x00FF00 and p=0x0000FF gives 0x00FFFF.
Pixel applyRop2(Pixel d, Pixel p, Rop2Mode m) {
    const Pixel all = 0xFFFFFF;
    switch (m) {
    case Rop2Mode::Black: return 0;
    case Rop2Mode::NotMergePen: return ~(d | p) & all;
    case Rop2Mode::MaskNotPen: return d & ~p & all;
    case Rop2Mode::NotCopyPen: return ~p & all;
    case Rop2Mode::MaskPenNot: return p & ~d & all;
    case Rop2Mode::Not: return ~d & all;
    case Rop2Mode::XorPen: return (d ^ p) & all;
    case Rop2Mode::NotMaskPen: return ~(d & p) & all;
    case Rop2Mode::MaskPen: return d & p;
    case Rop2Mode::NotXorPen: return ~(d ^ p) & all;
    case Rop2Mode::Nop: return d;
    case Rop2Mode::MergeNotPen: return (d | ~p) & all;
    case Rop2Mode::CopyPen: return p;
    case Rop2Mode::MergePenNot: return (p | ~d) & all;
    case Rop2Mode::MergePen: return (d | p) & all;
    case Rop2Mode::White: return all;
    }
    // A value outside the sixteen modes falls back to copying the pen.
    return p;
}

// 8x8 hatch patterns, one byte per row, bit 7 = column 0.
constexpr std::uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal (\)
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal (/)
    {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

}  // namespace

Canvas::Canvas(Surface& target, SystemColors colors, SystemMetrics metrics)
    : target_(&target), colors_(colors), sysMetrics_(metrics) {
    // With no user clip in the default state, this makes the clip the whole surface and fills in
    // clipBounds_.
    updateClip();
}

// The surface bounds are stored so that restore can tell whether the saved clip still fits the
// surface.
void Canvas::save() { saved_.push_back({state_, clip_, clipBounds_, target_->bounds()}); }

void Canvas::restore() {
    // An unbalanced restore is ignored rather than failing.
    if (saved_.empty()) return;
    Saved& saved = saved_.back();
    state_ = std::move(saved.state);
    // The clip as it was, unless the surface changed size since (then it is worked out again).
    if (saved.surfaceBounds == target_->bounds()) {
        clip_ = std::move(saved.clip);
        clipBounds_ = saved.clipBounds;
        saved_.pop_back();
        return;
    }
    // `saved` refers into saved_, so the state is moved out before pop_back. updateClip then works
    // from the restored userClip.
    saved_.pop_back();
    updateClip();
}

// The effective clip is the user clip cut to the surface, or the whole surface without one.
void Canvas::updateClip() {
    const Rect surface = target_->bounds();
    if (state_.userClip &&
        intersect(state_.userClip->bounds(), surface) == state_.userClip->bounds())
        clip_ = *state_.userClip;  // already inside the surface: the intersection is itself
    else if (state_.userClip)
        clip_ = Region(surface).intersected(*state_.userClip);
    else
        clip_ = Region(surface);
    // Fills use clipBounds_ for early row and column rejection, so it must be refreshed every time
    // clip_ changes.
    clipBounds_ = clip_.bounds();
}

void Canvas::selectClipRegion(std::optional<Region> deviceRegion) {
    // nullopt clears the user clip, leaving only the surface bounds.
    state_.userClip = std::move(deviceRegion);
    updateClip();
}

// dx/dy work in 64 bits, so subtracting the origin cannot overflow before clampCoord brings each
// edge back into the 32-bit range.
Rect Canvas::toDevice(const Rect& r) const {
    return {clampCoord(dx(r.left)), clampCoord(dy(r.top)), clampCoord(dx(r.right)),
            clampCoord(dy(r.bottom))};
}

void Canvas::intersectClipRect(const Rect& logical) {
    const Region add(toDevice(logical));
    // Without a user clip the surface rectangle is the starting region, so intersecting limits
    // drawing to the rectangle.
    state_.userClip = state_.userClip ? state_.userClip->intersected(add)
                                      : Region(target_->bounds()).intersected(add);
    updateClip();
}

void Canvas::excludeClipRect(const Rect& logical) {
    const Region cut(toDevice(logical));
    // Excluding with no user clip starts from the full surface and cuts the rectangle out of it.
    state_.userClip =
        (state_.userClip ? *state_.userClip : Region(target_->bounds())).subtracted(cut);
    updateClip();
}

Rect Canvas::clipBox() const {
    // An empty clip reports an empty box rather than an offset empty rectangle.
    if (clip_.empty()) return {};
    // Device bounds become logical ones by adding the origin back, since device = logical -
    // origin.
    return offset(clipBounds_, state_.origin.x, state_.origin.y);
}

bool Canvas::rectVisible(const Rect& logical) const {
    // Normalising lets a rectangle given with swapped corners still be tested.
    return clip_.intersects(normalized(toDevice(logical)));
}

// The caller must already have clipped: `y` is a surface row and [x0, x1) lies within it. No
// bounds are checked here.
void Canvas::rasterSpan(std::int32_t y, std::int32_t x0, std::int32_t x1, Pixel c, unsigned rop) {
    Pixel* row = target_->row(y) + x0;
    const auto n = static_cast<std::size_t>(x1 - x0);
    const auto mode = static_cast<Rop2Mode>(rop);
    if (mode == Rop2Mode::CopyPen) {
        if (n < 8) {  // the pixels of a line or a shape's edge: no call for a few stores
            for (std::size_t i = 0; i < n; ++i) row[i] = c;
            return;
        }
        kernels::fillSpan(row, n, c);
        return;
    }
    // Every other mode reads each destination pixel and writes the combined value back.
    for (std::size_t i = 0; i < n; ++i) row[i] = applyRop2(row[i], c, mode);
}

void Canvas::fillDeviceSpan(std::int32_t y, std::int64_t x0, std::int64_t x1, Pixel color) {
    // The row test and the empty-span test come first, before any region work.
    if (y < clipBounds_.top || y >= clipBounds_.bottom || x1 <= x0) return;
    const unsigned rop = static_cast<unsigned>(state_.rop2);
    // With a single rectangle, the span is clamped in 64 bits before narrowing. For example, x0=-5
    // and x1=20 with bounds 0..10 give a=0 and b=10.
    if (clip_.rects().size() == 1) {
        // A rectangular clip is its bounding box: no search for the row's rectangles.
        const std::int64_t a = std::max<std::int64_t>(x0, clipBounds_.left);
        const std::int64_t b = std::min<std::int64_t>(x1, clipBounds_.right);
        if (a < b)
            rasterSpan(y, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), color, rop);
        return;
    }
    // Each piece that forEachSpan yields for row `y` is drawn with the same colour and raster
    // mode.
    clip_.forEachSpan(y, x0, x1,
                      [&](std::int32_t a, std::int32_t b) { rasterSpan(y, a, b, color, rop); });
}

void Canvas::brushSpan(std::int32_t y, std::int64_t x0, std::int64_t x1, const Brush& b) {
    switch (b.style) {
    // A hollow brush draws nothing.
    case BrushStyle::Hollow: return;
    case BrushStyle::Solid: fillDeviceSpan(y, x0, x1, toPixel(b.color)); return;
    case BrushStyle::Hatched: {
        if (y < clipBounds_.top || y >= clipBounds_.bottom || x1 <= x0) return;
        // Hatch values above 5 use the last pattern. The pattern row is `y & 7` in device
        // coordinates, so hatching lines up with the surface, not the window origin.
        const std::uint8_t bits =
            kHatch[std::min<unsigned>(static_cast<unsigned>(b.hatch), 5)][y & 7];
        const Pixel fg = toPixel(b.color), bg = toPixel(state_.bkColor);
        const bool opaque = state_.bkMode == BkMode::Opaque;
        const auto rop = static_cast<unsigned>(state_.rop2);
        clip_.forEachSpan(y, x0, x1, [&](std::int32_t a, std::int32_t e) {
            for (std::int32_t x = a; x < e; ++x) {
                // Bit 7 is column 0. For x=3 the test reads bit 4 (0x10), so the vertical hatch
                // marks columns where x % 8 == 3.
                const bool on = (bits >> (7 - (x & 7))) & 1;
                // Off bits are painted with the background colour only in opaque mode; in
                // transparent mode they keep the destination.
                if (on)
                    rasterSpan(y, x, x + 1, fg, rop);
                else if (opaque)
                    rasterSpan(y, x, x + 1, bg, rop);
            }
        });
        return;
    }
    }
}

void Canvas::setPixel(std::int32_t x, std::int32_t y, ColorRef c) {
    const std::int64_t px = dx(x), py = dy(y);
    // Only `y` must fit 32 bits here; fillDeviceSpan clips the 64-bit x itself.
    if (py < INT32_MIN || py > INT32_MAX) return;
    const Rop2Mode keep = state_.rop2;
    // The pixel is written as a plain copy whatever the current mix mode, and that mode is
    // restored afterwards.
    state_.rop2 = Rop2Mode::CopyPen;
    fillDeviceSpan(static_cast<std::int32_t>(py), px, px + 1, toPixel(c));
    state_.rop2 = keep;
}

ColorRef Canvas::getPixel(std::int32_t x, std::int32_t y) const {
    const std::int64_t px = dx(x), py = dy(y);
    if (px < INT32_MIN || px > INT32_MAX || py < INT32_MIN || py > INT32_MAX) return 0xFFFFFFFF;
    const auto ix = static_cast<std::int32_t>(px), iy = static_cast<std::int32_t>(py);
    // clip_ lies inside the surface, so a point it contains is always a valid surface position.
    if (!clip_.contains(ix, iy)) return 0xFFFFFFFF;
    return target_->colorAt(ix, iy);
}

void Canvas::fillRect(const Rect& r, const Brush& brush) {
    if (r.empty()) return;
    // The loop visits only rows of the clip's bounding box; brushSpan still clips each row to the
    // exact region.
    const Rect d = intersect(toDevice(r), clipBounds_);
    if (d.empty()) return;
    const Rop2Mode keep = state_.rop2;
    state_.rop2 = Rop2Mode::CopyPen;  // FillRect ignores the mix mode
    for (std::int32_t y = d.top; y < d.bottom; ++y) brushSpan(y, d.left, d.right, brush);
    state_.rop2 = keep;
}

void Canvas::frameRect(const Rect& r, const Brush& brush) {
    if (r.empty()) return;
    // Each edge is a one-pixel strip. The ±1 is done in 64 bits so an edge at INT32_MIN/MAX does
    // not overflow. Corners are filled twice, which is harmless under the forced CopyPen.
    fillRect({r.left, r.top, r.right, clampCoord(std::int64_t{r.top} + 1)}, brush);
    fillRect({r.left, clampCoord(std::int64_t{r.bottom} - 1), r.right, r.bottom}, brush);
    fillRect({r.left, r.top, clampCoord(std::int64_t{r.left} + 1), r.bottom}, brush);
    fillRect({clampCoord(std::int64_t{r.right} - 1), r.top, r.right, r.bottom}, brush);
}

void Canvas::invertRect(const Rect& r) {
    if (r.empty()) return;
    const Rect d = intersect(toDevice(r), clipBounds_);
    if (d.empty()) return;
    const Rop2Mode keep = state_.rop2;
    // Under the Not mode the pen colour is unused, so 0 is passed for it.
    state_.rop2 = Rop2Mode::Not;
    for (std::int32_t y = d.top; y < d.bottom; ++y) fillDeviceSpan(y, d.left, d.right, 0);
    state_.rop2 = keep;
}

void Canvas::fillRegion(const Region& logical, const Brush& brush) {
    Region dev = logical;
    // Subtracting the origin turns the logical region into device coordinates.
    dev.offset(-std::int64_t{state_.origin.x}, -std::int64_t{state_.origin.y});
    // Cutting to clip_ first means brushSpan receives only visible rectangles.
    dev = dev.intersected(clip_);
    const Rop2Mode keep = state_.rop2;
    state_.rop2 = Rop2Mode::CopyPen;
    for (const Rect& r : dev.rects())
        for (std::int32_t y = r.top; y < r.bottom; ++y) brushSpan(y, r.left, r.right, brush);
    state_.rop2 = keep;
}

void Canvas::frameRegion(const Region& logical, const Brush& brush, std::int32_t w,
                         std::int32_t h) {
    // The frame is the region minus the region shrunk by w horizontally and h vertically.
    Region inner = logical;
    // The four shifted copies keep a pixel as inner only if the pixels w to its left and right and
    // h above and below are all in the region. For a 0..10 rectangle with w=2, the result is 2..8
    // and the frame is columns 0..1 and 8..9.
    for (int dir = 0; dir < 4; ++dir) {
        Region moved = logical;
        moved.offset(dir == 0 ? w : dir == 1 ? -w : 0, dir == 2 ? h : dir == 3 ? -h : 0);
        inner = inner.intersected(moved);
    }
    fillRegion(logical.subtracted(inner), brush);
}

void Canvas::drawFocusRect(const Rect& r) {
    if (r.empty()) return;
    const Rect d = toDevice(r);
    const Pixel bg = toPixel(state_.bkColor), fg = toPixel(state_.textColor);
    auto dot = [&](std::int64_t x, std::int64_t y) {
        if (y < clipBounds_.top || y >= clipBounds_.bottom) return;
        // The colour alternates by the parity of x+y, giving a checkerboard. XOR means drawing the
        // same frame twice restores the pixels.
        const Pixel p = ((x + y) & 1) == 0 ? bg : fg;
        const auto iy = static_cast<std::int32_t>(y);
        clip_.forEachSpan(iy, x, x + 1, [&](std::int32_t a, std::int32_t b) {
            rasterSpan(iy, a, b, p, static_cast<unsigned>(Rop2Mode::XorPen));
        });
    };
    // The loops cover only this box, so a huge logical rectangle costs only its visible part.
    const Rect box = intersect(inflate(clipBounds_, 1, 1), d);  // only the visible part
    if (box.empty()) return;
    const std::int64_t l = d.left, t = d.top, rr = std::int64_t{d.right} - 1,
                       b = std::int64_t{d.bottom} - 1;
    for (std::int64_t x = box.left; x < box.right; ++x) {
        if (t >= clipBounds_.top && t < clipBounds_.bottom) dot(x, t);
        // When the rectangle is one row tall, the bottom row is skipped so the same pixels are not
        // XORed twice and cancelled.
        if (b != t && b >= clipBounds_.top && b < clipBounds_.bottom) dot(x, b);
    }
    // The sides run from t+1 to b-1 because the corner pixels belong to the top and bottom rows
    // already drawn.
    for (std::int64_t y = std::max<std::int64_t>(box.top, t + 1);
         y < std::min<std::int64_t>(box.bottom, b); ++y) {
        if (l >= clipBounds_.left && l < clipBounds_.right) dot(l, y);
        // A one-column rectangle draws its side once for the same reason.
        if (rr != l && rr >= clipBounds_.left && rr < clipBounds_.right) dot(rr, y);
    }
}

}  // namespace kvr::gfx
