/*
 * Decides whether a point hits an object. hitsObject tests the normalised rectangle grown by the
 * margin; with fine set it then tests the kind's own shape. That is a shaped button's mask through
 * shapedButtonHit, an outline polygon rasterised at the one pixel under the point, or the blend
 * mask or shown picture under the point with its colour key. Kinds with no finer test are hit
 * anywhere in their rectangle.
 */
#include "presentation/hit_test.h"

#include <algorithm>
#include <cstdint>

#include "document/kinds.h"
#include "document/object_views.h"
#include "gfx/canvas.h"
#include "gfx/surface.h"
#include "presentation/picture_math.h"

namespace kvr::presentation {

using document::ObjectRecord;
using document::Picture;
using namespace document;  // the KIND_ constants

namespace {

// The picture's red, green and blue bytes at (x, y), or nothing outside it.
const uint8_t* pixelAt(const Picture& picture, int64_t x, int64_t y) {
    // The 64-bit coordinates are checked against the picture's size before narrowing; anything
    // outside gives null.
    if (picture.empty() || x < 0 || y < 0 || x >= picture.width || y >= picture.height)
        return nullptr;
    return picture.at(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

// The outline polygon, relative to the object's top-left, covers the point: the polygon is
// filled with a white pen and brush on black and the pixel under the point is tested. Only that
// one pixel is rasterised.
bool hitsOutline(const ObjectRecord& o, int64_t rx, int64_t ry) {
    // Points outside the object's rectangle miss without drawing anything.
    if (rx < 0 || ry < 0 || rx >= static_cast<int64_t>(o.rect.right) - o.rect.left ||
        ry >= static_cast<int64_t>(o.rect.bottom) - o.rect.top)
        return false;
    gfx::Surface probe(1, 1, 0x000000);
    gfx::Canvas canvas(probe);
    // The window origin puts (rx, ry) on the probe's single pixel, so the polygon is drawn in
    // object coordinates and only that pixel is kept.
    canvas.setWindowOrigin({static_cast<int32_t>(rx), static_cast<int32_t>(ry)});
    canvas.selectPen(gfx::Pen{gfx::PenStyle::Solid, 1, 0xFFFFFF});
    canvas.selectBrush(gfx::Brush::solid(0xFFFFFF));
    std::vector<gfx::Point> points;
    points.reserve(o.outlinePoints.size());
    for (const document::Point& p : o.outlinePoints) points.push_back({p.x, p.y});
    canvas.polygon(points);
    return canvas.getPixel(static_cast<int32_t>(rx), static_cast<int32_t>(ry)) != 0x000000;
}

bool hitsPictureOrMask(const ObjectRecord& o, int x, int y) {
    // A filled background makes the whole rectangle hit. Otherwise the point is moved into picture
    // coordinates by subtracting the rectangle's top-left and the scroll offset.
    if (o.fillBackground != 0) return true;
    const int64_t px = static_cast<int64_t>(x) - o.rect.left - o.scroll.x;
    const int64_t py = static_cast<int64_t>(y) - o.rect.top - o.scroll.y;
    // With blend set and a picture 3, that picture is the mask: its first byte at the point must
    // be at least 128.
    if (o.blend != 0 && !o.picture(3).empty()) {
        const uint8_t* m = pixelAt(o.picture(3), px, py);
        return m != nullptr && m[0] >= 128;
    }
    const Picture& shown = document::PictureOptions(o).shownPicture();
    // No picture counts as a hit, a point off the picture as a miss, and a point on it as a hit
    // unless transparency is on and the pixel matches colour1.
    if (shown.empty()) return true;
    const uint8_t* p = pixelAt(shown, px, py);
    if (p == nullptr) return false;
    return o.transparent1 == 0 || !pixelEqualsKey(p, o.colour1);
}

}  // namespace

bool dragScrollsPicture(const ObjectRecord& o) {
    return o.kind == KIND_BITMAP && o.draggable != 0 && o.stretchToFit == 0 && o.centrePicture == 0;
}

bool takesPointer(const ObjectRecord& o) {
    // A List box handles the pointer in its own control, over the page.
    if (o.kind == KIND_GROUP || o.kind == KIND_LIST_BOX || o.hidden != 0) return false;
    return o.interactive != 0 || o.kind == KIND_PARAGRAPH || dragScrollsPicture(o);
}

bool hitsShapedButton(const ObjectRecord& o, int state, int x, int y) {
    const Picture& sheet = o.picture(1);
    if (sheet.empty()) return false;
    // The state is clamped, so a value outside 0 to 2 uses the nearest mask.
    return shapedButtonHit(RgbView{sheet.width, sheet.height, sheet.rgb.data()},
                           std::clamp(state, 0, 2), x, y, o.rect.left, o.rect.top);
}

bool hitsObject(const ObjectRecord& o, int state, int x, int y, int margin, bool fine) {
    const int64_t left = std::min(o.rect.left, o.rect.right) - static_cast<int64_t>(margin);
    const int64_t right = std::max(o.rect.left, o.rect.right) + static_cast<int64_t>(margin);
    const int64_t top = std::min(o.rect.top, o.rect.bottom) - static_cast<int64_t>(margin);
    const int64_t bottom = std::max(o.rect.top, o.rect.bottom) + static_cast<int64_t>(margin);
    // Right and bottom edges are excluded: a rectangle from 10 to 20 with margin 2 is hit from x 8
    // to 21.
    if (x < left || x >= right || y < top || y >= bottom) return false;
    if (!fine) return true;
    // A non-zero param2 selects the shaped test; otherwise a bitmap button is hit anywhere in its
    // rectangle.
    if (o.kind == KIND_BITMAP_BUTTON && o.param2 != 0) return hitsShapedButton(o, state, x, y);
    if ((o.kind == KIND_BITMAP || o.kind == KIND_POLYGON || o.kind == KIND_OUTLINE_HOT_SPOT) &&
        !o.pathPoints.empty())
        return hitsOutline(o, static_cast<int64_t>(x) - o.rect.left,
                           static_cast<int64_t>(y) - o.rect.top);
    if (o.kind == KIND_BITMAP || o.kind == KIND_HOT_SPOT || o.kind == KIND_OUTLINE_HOT_SPOT)
        return hitsPictureOrMask(o, x, y);
    return true;
}

}  // namespace kvr::presentation
