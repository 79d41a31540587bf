// Drawing Metafile objects: the metafile is rendered once for the object's size and mirroring
// and then laid over what the page shows beneath it.
#include "presentation/metafile_objects.h"

#include <algorithm>
#include <memory>

namespace kvr::presentation {

namespace {

// Flips a rendered raster in place and keeps the colour pixels and the `drawn` mask aligned. For
// mirrorX every row is reversed. For mirrorY rows are swapped top with bottom, so with a height of
// 5, rows 0↔4 and 1↔3 swap and row 2 stays.
void mirror(image::MetafileRaster& r, bool mirrorX, bool mirrorY) {
    const size_t w = static_cast<size_t>(r.width);
    for (int32_t y = 0; y < r.height; ++y) {
        if (mirrorX) {
            std::reverse(r.pixels.begin() + y * w, r.pixels.begin() + (y + 1) * w);
            std::reverse(r.drawn.begin() + y * w, r.drawn.begin() + (y + 1) * w);
        }
    }
    if (mirrorY) {
        for (int32_t y = 0; y < r.height / 2; ++y) {
            const size_t a = y * w, b = (r.height - 1 - y) * w;
            std::swap_ranges(r.pixels.begin() + a, r.pixels.begin() + a + w, r.pixels.begin() + b);
            std::swap_ranges(r.drawn.begin() + a, r.drawn.begin() + a + w, r.drawn.begin() + b);
        }
    }
}

}  // namespace

void paintMetafile(PaintContext& pc, DrawTarget& t) {
    ObjectRecord& o = t.object;
    // An object without a metafile, or with empty metafile bytes, draws nothing.
    if (o.hasMetafile == 0 || o.metafile.data.empty()) return;
    // The target rectangle with top and bottom, or left and right, exchanged by the flip style;
    // a rectangle that runs backwards mirrors the picture.
    int64_t left = t.eff.left, top = t.eff.top, right = t.eff.right, bottom = t.eff.bottom;
    if (o.styleB == 1 || o.styleB == 3) std::swap(top, bottom);
    if (o.styleB == 2 || o.styleB == 3) std::swap(left, right);
    // A rectangle that runs backwards mirrors the picture, whether it comes stored that way or
    // from the flip style. With styleB 3 on an ordinary rectangle, both pairs are swapped and both
    // flags are set.
    const bool mirrorX = right < left, mirrorY = bottom < top;
    const int64_t w = mirrorX ? left - right : right - left;
    const int64_t h = mirrorY ? top - bottom : bottom - top;
    // The product is taken in 64 bits, so a huge rectangle is rejected instead of overflowing.
    // Empty rectangles are skipped as well.
    if (w <= 0 || h <= 0 || w * h > image::kMaxMetafilePixels) return;
    const gfx::Rect area{
        gfx::clampCoord(std::min(left, right)), gfx::clampCoord(std::min(top, bottom)),
        gfx::clampCoord(std::max(left, right)), gfx::clampCoord(std::max(top, bottom))};
    if (gfx::intersect(pc.canvas.clipBox(), area).empty()) return;

    std::shared_ptr<MetafileView>& view = t.runtime.metafile;
    // The cached rendering is reused only while the byte pointer, byte count, pixel size and both
    // mirror flags all match. A failed rendering stays cached as an empty raster and is not
    // retried until one of these changes.
    if (!view || view->data != o.metafile.data.data() || view->size != o.metafile.data.size() ||
        view->width != w || view->height != h || view->mirrorX != mirrorX ||
        view->mirrorY != mirrorY) {
        view = std::make_shared<MetafileView>();
        view->data = o.metafile.data.data();
        view->size = o.metafile.data.size();
        view->width = static_cast<int32_t>(w);
        view->height = static_cast<int32_t>(h);
        view->mirrorX = mirrorX;
        view->mirrorY = mirrorY;
        view->raster = image::renderMetafile(o.metafile.data, view->width, view->height);
        // The mirroring is applied once at render time, so a cached raster is already flipped.
        if (view->raster) mirror(*view->raster, mirrorX, mirrorY);
    }
    if (!view->raster) return;
    const image::MetafileRaster& r = *view->raster;

    // What lies beneath, with the metafile's pixels laid over it.
    gfx::Surface layer(r.width, r.height);
    if (!layer.valid()) return;
    const gfx::Surface& screen = pc.canvas.surface();
    const gfx::Point origin = pc.canvas.windowOrigin();
    // Pixels the metafile drew are taken from the raster. Every other pixel copies the screen
    // pixel beneath, whose position is found by subtracting the window origin from the area's
    // corner. Positions outside the screen surface leave the layer pixel untouched.
    for (int32_t y = 0; y < r.height; ++y) {
        gfx::Pixel* out = layer.row(y);
        const int64_t sy = static_cast<int64_t>(area.top) + y - origin.y;
        const bool onScreen = sy >= 0 && sy < screen.height();
        for (int32_t x = 0; x < r.width; ++x) {
            const size_t i = static_cast<size_t>(y) * r.width + x;
            if (r.drawn[i] != 0) {
                out[x] = r.pixels[i];
            } else if (onScreen) {
                const int64_t sx = static_cast<int64_t>(area.left) + x - origin.x;
                if (sx >= 0 && sx < screen.width())
                    out[x] = screen.row(static_cast<int32_t>(sy))[sx];
            }
        }
    }
    // The whole composed layer is copied at the area's top-left corner.
    pc.canvas.bitBlt(area.left, area.top, r.width, r.height, layer, 0, 0);
}

}  // namespace kvr::presentation
