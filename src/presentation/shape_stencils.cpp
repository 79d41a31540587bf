/*
 * Builds each stencil by drawing the shape once, with colour index i painted as the value i + 1 on
 * a zeroed surface, then reading back every row as runs of one colour index. The last 16 stencils
 * are kept, keyed by kind, width and height, and reused until every slot has been overwritten once
 * more. Paint turns the indices into the caller's colours and fills each run as a device span. A
 * returned pointer stays valid until its slot is reused or clear() is called, because kept_ is
 * reserved for all 16 slots before the first push.
 */
#include "presentation/shape_stencils.h"

#include "gfx/surface.h"

namespace kvr::presentation {

void ShapeStencil::paint(gfx::Canvas& canvas, int64_t x, int64_t y,
                         const gfx::ColorRef* colours) const {
    // Each colour index is converted to a pixel once, not once per run.
    gfx::Pixel pixels[ShapeStencils::kColours];
    for (int i = 0; i < ShapeStencils::kColours; ++i) pixels[i] = gfx::toPixel(colours[i]);
    const gfx::Rect clip = canvas.clipBox();
    for (int32_t row = 0; row < height; ++row) {
        const int64_t dy = y + row;
        // Rows advance downwards, so rows above the clip are skipped and the first row below it
        // ends the loop.
        if (dy < clip.top) continue;
        if (dy >= clip.bottom) break;
        for (uint32_t i = rowStart[static_cast<size_t>(row)];
             i < rowStart[static_cast<size_t>(row) + 1]; ++i) {
            const Run& r = runs[i];
            canvas.fillDeviceSpan(static_cast<int32_t>(dy), x + r.x0, x + r.x1, pixels[r.colour]);
        }
    }
}

const ShapeStencil* ShapeStencils::get(int kind, int32_t width, int32_t height, const Draw& draw) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    for (const Kept& k : kept_)
        if (k.kind == kind && k.stencil.width == width && k.stencil.height == height)
            return &k.stencil;
    // Drawn with colour indices 1..kColours on black: a pixel left black was not drawn.
    gfx::Surface surface(width, height, 0);
    if (!surface.valid()) return nullptr;
    gfx::Canvas canvas(surface);
    gfx::ColorRef indices[kColours];
    // Index i is drawn as i + 1, so a pixel still zero afterwards was never drawn and produces no
    // run.
    for (int i = 0; i < kColours; ++i) indices[i] = static_cast<gfx::ColorRef>(i + 1);
    draw(canvas, gfx::Rect{0, 0, width, height}, indices);
    ShapeStencil s;
    s.width = width;
    s.height = height;
    s.rowStart.reserve(static_cast<size_t>(height) + 1);
    for (int32_t y = 0; y < height; ++y) {
        s.rowStart.push_back(static_cast<uint32_t>(s.runs.size()));
        const gfx::Pixel* row = surface.row(y);
        int32_t x = 0;
        while (x < width) {
            const gfx::Pixel p = row[x];
            int32_t end = x + 1;
            while (end < width && row[end] == p) ++end;
            if (p != 0) {
                int index = -1;
                for (int i = 0; i < kColours; ++i)
                    if (gfx::toPixel(indices[i]) == p) index = i;
                // Any other pixel value, such as one produced by blending, abandons the whole
                // stencil, and nothing is kept for it.
                if (index < 0) return nullptr;  // not a colour the shape was given
                s.runs.push_back({x, end, static_cast<uint8_t>(index)});
            }
            x = end;
        }
    }
    s.rowStart.push_back(static_cast<uint32_t>(s.runs.size()));
    constexpr size_t kKept = 16;
    kept_.reserve(kKept);
    if (kept_.size() < kKept) {
        kept_.push_back({kind, std::move(s)});
        return &kept_.back().stencil;
    }
    // next_ counts replacements, so a full cache overwrites slots 0, 1, 2 and so on, starting with
    // the oldest.
    Kept& slot = kept_[next_++ % kKept];
    slot = {kind, std::move(s)};
    return &slot.stencil;
}

}  // namespace kvr::presentation
