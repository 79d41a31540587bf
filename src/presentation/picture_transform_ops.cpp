// Picture transform and viewer operations (see picture_transform_ops.h).
#include "presentation/picture_transform_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gfx/picture.h"
#include "presentation/picture_scrollbars.h"
#include "presentation/picture_transform.h"
#include "presentation/presenter.h"

namespace kvr::presentation {

namespace {

// True for every multiple of 90, negatives included: 270 and −90 give true, 45 gives false.
bool quarterTurn(double degrees) { return std::fmod(degrees, 90.0) == 0; }

// Clamps into the int32 range, so 5000000000 becomes 2147483647 instead of wrapping.
int32_t toSize(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Worked in 64 bits so that right minus left cannot overflow int32.
int64_t width(const document::Rect& r) { return int64_t{r.right} - r.left; }
int64_t height(const document::Rect& r) { return int64_t{r.bottom} - r.top; }

// The origin set aside while an operation works from (0, 0).
class OriginAside {
public:
    // Saves the origin and zeroes it; the destructor restores it on every exit from the scope,
    // early returns included.
    explicit OriginAside(TransformState& state)
        : state_(state), x_(state.originX), y_(state.originY) {
        state_.originX = state_.originY = 0;
    }
    ~OriginAside() {
        state_.originX = x_;
        state_.originY = y_;
    }
    OriginAside(const OriginAside&) = delete;
    OriginAside& operator=(const OriginAside&) = delete;

private:
    TransformState& state_;
    int32_t x_, y_;
};

}  // namespace

PictureTransformer::PictureTransformer(Presenter& presenter, ObjectRecord& object)
    : presenter_(presenter), object_(object) {}

// Picture 1's size, else the outline's reference size, else 0 × 0, which makes apply refuse every
// size.
gfx::Size PictureTransformer::baseSize() const {
    const document::Picture& p = object_.picture(1);
    if (!p.empty()) return {p.width, p.height};
    if (!object_.pathPoints.empty()) return {object_.pathWidth, object_.pathHeight};
    return {0, 0};
}

// Picture 2 counts only while styleA is 1 and it is not empty.
gfx::Size PictureTransformer::shownSize() const {
    const document::Picture& second = object_.picture(2);
    if (object_.styleA == 1 && !second.empty()) return {second.width, second.height};
    const document::Picture& first = object_.picture(1);
    return first.empty() ? gfx::Size{0, 0} : gfx::Size{first.width, first.height};
}

bool PictureTransformer::allowedKind() const {
    switch (object_.kind) {
    case document::KIND_BITMAP:
    case document::KIND_HOT_SPOT:
    case document::KIND_VIDEO:
    case document::KIND_POLYGON:
    case document::KIND_OUTLINE_HOT_SPOT: return true;
    default: return false;
    }
}

// The body runs once per object's runtime state, so later calls cannot undo an origin given to
// setOrigin. The origin starts at the centre of the base size, halved by shift: 101 × 60 gives
// (50, 30).
void PictureTransformer::initialise() {
    TransformState& s = presenter_.stage().runtime(object_).transform;
    if (s.initialised) return;
    const gfx::Size base = baseSize();
    s.initialised = true;
    s.angle = 0;
    s.width = base.cx;
    s.height = base.cy;
    s.originX = base.cx >> 1;
    s.originY = base.cy >> 1;
}

void PictureTransformer::setOrigin(int x, int y) {
    initialise();
    TransformState& s = presenter_.stage().runtime(object_).transform;
    s.originX = x;
    s.originY = y;
}

// Every new picture, mask and outline is made into locals first; the object and its state change
// only after all of them succeed. Without render only the rectangle can move, and the stored size
// and angle stay.
bool PictureTransformer::apply(int64_t w64, int64_t h64, double degrees, bool render, bool place) {
    if (!allowedKind() || w64 <= 0 || h64 <= 0) return false;
    initialise();
    TransformState& s = presenter_.stage().runtime(object_).transform;
    const double a = normaliseAngle(degrees);
    int32_t w = toSize(w64), h = toSize(h64);
    const TransformInput input{
        baseSize(),
        {s.originX, s.originY},
        {s.width, s.height},
        s.angle,
        {object_.rect.left, object_.rect.top, object_.rect.right, object_.rect.bottom}};
    const std::optional<TransformGeometry> g = transformGeometry(input, w, h, a);
    if (!g) return false;
    const gfx::Rect box = g->box;
    if (render) {
        // Unturned, the picture is made at the size of the geometry's box rather than the size
        // asked for.
        if (a == 0) {
            w = toSize(box.width());
            h = toSize(box.height());
        }
        const document::Picture& first = object_.picture(1);
        const bool hasPicture = !first.empty();
        // Objects not drawn blended lose their mask when turned: picture 4 is ignored here and
        // cleared below.
        const bool dropMask = object_.blend == 0 && a != 0;
        const document::Picture* untransformedMask =
            !dropMask && !object_.picture(4).empty() ? &object_.picture(4) : nullptr;
        std::optional<document::Picture> scaled;
        // Scaling happens only when the size differs: a 200 × 100 picture 1 asked for at 200 ×
        // 100, unturned, leaves picture 2 empty, so styleA becomes 0 and picture 1 is shown.
        if (hasPicture && (first.width != w || first.height != h)) {
            scaled = gfx::scaleBilinear(first, w, h);
            if (!scaled) return false;
        }
        std::optional<document::Picture> scaledMask;
        if (untransformedMask != nullptr) {
            if (untransformedMask->width != w || untransformedMask->height != h) {
                scaledMask = gfx::scaleBilinear(*untransformedMask, w, h);
                if (!scaledMask) return false;
            } else {
                scaledMask = *untransformedMask;
            }
        }
        document::Picture picture2, picture3;
        // Without a picture or a turn the scaled results are final; otherwise the picture is
        // turned about the origin into a box-sized picture and mask, with the old mask passed in
        // only when blending.
        if (!hasPicture || a == 0) {
            if (scaled) picture2 = std::move(*scaled);
            if (scaledMask) picture3 = std::move(*scaledMask);
        } else {
            const document::Picture& source = scaled ? *scaled : first;
            const document::Picture* sourceMask =
                object_.blend != 0 && scaledMask ? &*scaledMask : nullptr;
            std::optional<TurnedPicture> turned =
                rotatePicture(source, sourceMask, g->originInPicture, toSize(box.width()),
                              toSize(box.height()), g->originInBox, a);
            if (!turned) return false;
            picture2 = std::move(turned->picture);
            picture3 = std::move(turned->mask);
        }
        std::vector<document::Point> outline;
        const bool hasOutline = !object_.pathPoints.empty();
        // The outline is mapped to the new size and angle; with a picture the mask is cut to it,
        // at the box size when no mask was made.
        if (hasOutline) {
            outline = transformOutline(object_.pathPoints, {object_.pathWidth, object_.pathHeight},
                                       {w, h}, g->originInPicture, g->originInBox, a);
            if (hasPicture) {
                const gfx::Size maskSize =
                    picture3.empty() ? gfx::Size{toSize(box.width()), toSize(box.height())}
                                     : gfx::Size{picture3.width, picture3.height};
                if (!clipMaskToOutline(picture3, maskSize, outline)) return false;
            }
        }
        // Everything is made: the object changes now.
        if (dropMask) object_.picture(4) = {};
        if (hasOutline) object_.outlinePoints = std::move(outline);
        const bool hasPicture2 = !picture2.empty();
        const bool hasMask = !picture3.empty();
        object_.picture(2) = std::move(picture2);
        object_.picture(3) = std::move(picture3);
        object_.styleA = hasPicture2 ? 1 : 0;
        // Blending, once on, stays on; it is switched on when a mask came out for a turned or
        // outlined picture, and the opacity then starts at 1.0.
        const bool blendNow =
            object_.blend != 0 || (hasMask && hasPicture && (a != 0 || hasOutline));
        if (blendNow && object_.blend == 0) object_.opacity = 1.0;
        object_.blend = blendNow ? 1 : 0;
        s.width = w;
        s.height = h;
        s.angle = a;
    }
    // Placing does not need render, so resize can move the rectangle and leave the rendering to
    // fitKeepingAspect.
    if (place) object_.rect = {box.left, box.top, box.right, box.bottom};
    return true;
}

// Re-clamps the scroll to the new sizes before the bars, which callers removed beforehand, are
// built again.
void PictureTransformer::rebuild() {
    setScroll(object_.scroll.x, object_.scroll.y);
    presenter_.pictureScrollBars().build(presenter_, object_);
}

// With keepAspect at a quarter turn in transform mode, apply only places the rectangle and
// fitKeepingAspect renders into it. In viewer mode only the rectangle changes and the picture
// keeps its zoom.
void PictureTransformer::resize(int64_t w, int64_t h) {
    initialise();
    const double angle = presenter_.stage().runtime(object_).transform.angle;
    presenter_.pictureScrollBars().remove(object_);
    const bool fits = transformMode() && quarterTurn(angle) && object_.keepAspect != 0;
    apply(w, h, angle, transformMode() && !fits, true);
    if (fits) fitKeepingAspect();
    rebuild();
}

void PictureTransformer::resizeToRect(const gfx::Rect& r) {
    initialise();
    TransformState& s = presenter_.stage().runtime(object_).transform;
    OriginAside aside(s);
    presenter_.pictureScrollBars().remove(object_);
    int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
    // At 90 or 270 the rectangle is the turned size, so 300 × 200 asks for 200 × 300; angles that
    // are not quarter turns keep the stored size.
    if (s.angle == 90 || s.angle == 270) {
        std::swap(w, h);
    } else if (s.angle != 0 && s.angle != 180) {
        w = s.width;
        h = s.height;
    }
    const bool fits = transformMode() && quarterTurn(s.angle) && object_.keepAspect != 0;
    apply(w, h, s.angle, transformMode() && !fits, true);
    if (fits) fitKeepingAspect();
    // The rectangle keeps the size apply gave it, but its top-left moves to r's.
    const int64_t ow = width(object_.rect), oh = height(object_.rect);
    object_.rect = {r.left, r.top, gfx::clampCoord(r.left + ow), gfx::clampCoord(r.top + oh)};
    rebuild();
}

// Works only at quarter turns. The picture fills the height when the width has room for it, else
// the width: base 400 × 200 (ratio 2) gets 300 × 150 in a 300 × 200 rectangle and 400 × 200 in 500
// × 200. The rectangle itself is not moved.
void PictureTransformer::fitKeepingAspect() {
    initialise();
    TransformState& s = presenter_.stage().runtime(object_).transform;
    if (!quarterTurn(s.angle)) return;
    OriginAside aside(s);
    int64_t f = width(object_.rect), e = height(object_.rect);
    if (s.angle == 90 || s.angle == 270) std::swap(f, e);
    const gfx::Size base = baseSize();
    // A missing base size counts as ratio 1, avoiding a division by zero.
    const double ratio =
        base.cx <= 0 || base.cy <= 0 ? 1.0 : static_cast<double>(base.cx) / base.cy;
    const int64_t re = static_cast<int64_t>(std::floor(ratio * static_cast<double>(e)));
    if (f >= re)
        apply(re, e, s.angle, true, false);
    else
        apply(f, static_cast<int64_t>(std::floor(static_cast<double>(f) / ratio)), s.angle, true,
              false);
}

// Percent of the base size with integer division: 640 × 480 at 150 gives 960 × 720. In viewer mode
// the rectangle stays, and source's scroll scales by new over old shown size, the old one read
// before apply, rounded half up: 100 at 640 → 960 gives 150.
void PictureTransformer::zoom(int64_t percent, ObjectRecord& source) {
    if (percent < 1) return;
    initialise();
    const gfx::Size base = baseSize();
    const int64_t w = int64_t{base.cx} * percent / 100, h = int64_t{base.cy} * percent / 100;
    if (transformMode()) {
        resize(w, h);
        return;
    }
    TransformState& s = presenter_.stage().runtime(object_).transform;
    const gfx::Size old = PictureTransformer(presenter_, source).shownSize();
    {
        OriginAside aside(s);
        presenter_.pictureScrollBars().remove(object_);
        if (apply(w, h, s.angle, true, false)) {
            const gfx::Size now = shownSize();
            auto rescale = [](int32_t v, int32_t to, int32_t from) {
                if (from <= 0) return v;
                return gfx::clampCoord(
                    static_cast<int64_t>(std::floor(static_cast<double>(v) * to / from + 0.5)));
            };
            source.scroll.x = rescale(source.scroll.x, now.cx, old.cx);
            source.scroll.y = rescale(source.scroll.y, now.cy, old.cy);
        }
    }
    // The scaled position is kept inside the range the new size allows, so the bars' positions
    // stay within their ranges.
    if (&source == &object_) setScroll(object_.scroll.x, object_.scroll.y);
    presenter_.pictureScrollBars().build(presenter_, object_);
}

// In viewer mode useZoom is cleared even when apply fails, as it does with no base size.
void PictureTransformer::restore() {
    initialise();
    presenter_.pictureScrollBars().remove(object_);
    const gfx::Size base = baseSize();
    apply(base.cx, base.cy, 0, true, true);
    if (!transformMode()) object_.useZoom = 0;
    rebuild();
}

// The summed angle goes to apply, which normalises it; the rendered size is kept.
void PictureTransformer::rotateBy(double degrees) {
    initialise();
    const TransformState& s = presenter_.stage().runtime(object_).transform;
    presenter_.pictureScrollBars().remove(object_);
    apply(s.width, s.height, s.angle + degrees, true, true);
    rebuild();
}

void PictureTransformer::rotateTo(double degrees) {
    initialise();
    const TransformState& s = presenter_.stage().runtime(object_).transform;
    presenter_.pictureScrollBars().remove(object_);
    apply(s.width, s.height, degrees, true, true);
    rebuild();
}

// keepAspect decides centring in transform mode, centrePicture in viewer mode. Centred, each axis
// is (ow − shown + 1) / 2: 300 wide with a 201 picture gives 50. Otherwise each axis stays between
// 0 and the room left, whatever its sign: a 500 picture in 300 allows −200..0.
void PictureTransformer::setScroll(int64_t x, int64_t y) {
    const gfx::Size shown = shownSize();
    const int64_t ow = width(object_.rect), oh = height(object_.rect);
    const bool centred = transformMode() ? object_.keepAspect != 0 : object_.centrePicture != 0;
    if (centred) {
        x = (ow - shown.cx + 1) / 2;
        y = (oh - shown.cy + 1) / 2;
    } else {
        auto limit = [](int64_t v, int64_t room) {
            return std::clamp(v, std::min<int64_t>(0, room), std::max<int64_t>(0, room));
        };
        x = limit(x, ow - shown.cx);
        y = limit(y, oh - shown.cy);
    }
    const int32_t nx = gfx::clampCoord(x), ny = gfx::clampCoord(y);
    PictureScrollBars& bars = presenter_.pictureScrollBars();
    // The bars are told only of an axis that changed, before the stored position is updated.
    if (nx != object_.scroll.x) bars.setPosition(presenter_, object_, true, nx);
    if (ny != object_.scroll.y) bars.setPosition(presenter_, object_, false, ny);
    object_.scroll = {nx, ny};
}

}  // namespace kvr::presentation
