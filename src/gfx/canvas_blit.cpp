// Block transfers between surfaces: BitBlt, StretchBlt and colour-keyed copies.
#include <algorithm>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/kernels.h"

namespace kvr::gfx {

namespace {

// Combines destination `d` with source `s`. For the pattern operations the caller passes the brush
// colour as `s`, which is why PatCopy returns it.
Pixel ropPixel(Pixel d, Pixel s, Rop rop) {
    switch (rop) {
    case Rop::SrcCopy: return s;
    case Rop::SrcPaint: return d | s;
    case Rop::SrcAnd: return d & s;
    case Rop::SrcInvert: return (d ^ s) & 0xFFFFFF;
    case Rop::NotSrcCopy: return ~s & 0xFFFFFF;
    case Rop::DstInvert: return ~d & 0xFFFFFF;
    case Rop::Blackness: return 0;
    case Rop::Whiteness: return 0xFFFFFF;
    case Rop::PatCopy: return s;
    }
    return s;
}

// These four operations never read the source, so the source is neither limited nor sampled for
// them.
bool usesSource(Rop rop) {
    return rop != Rop::DstInvert && rop != Rop::Blackness && rop != Rop::Whiteness &&
           rop != Rop::PatCopy;
}

// A blit's area in page coordinates (x0, y0) and source coordinates (sx0, sy0), w × h.
struct BlitArea {
    // The fields are 64-bit so origin offsets and edge sums cannot overflow.
    std::int64_t x0, y0, sx0, sy0, w, h;
};

// Cuts the area to a source of width × height, moving the page side along with what is cut
// off before the source's start; false when nothing is left.
bool limitToSource(BlitArea& a, std::int64_t width, std::int64_t height) {
    // Cutting before the source start moves the page side by the same amount. For example, sx0=-3,
    // x0=10, w=8 become sx0=0, x0=13, w=5.
    if (a.sx0 < 0) {
        a.x0 -= a.sx0;
        a.w += a.sx0;
        a.sx0 = 0;
    }
    if (a.sy0 < 0) {
        a.y0 -= a.sy0;
        a.h += a.sy0;
        a.sy0 = 0;
    }
    // `width - sx0` is negative when the start is past the source, and that makes the test below
    // fail.
    a.w = std::min(a.w, width - a.sx0);
    a.h = std::min(a.h, height - a.sy0);
    return a.w > 0 && a.h > 0;
}

}  // namespace

void Canvas::bitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                    const Surface& src, std::int32_t sx, std::int32_t sy, Rop rop) {
    // Negative sizes do not mirror here; they draw nothing.
    if (w <= 0 || h <= 0) return;
    BlitArea area{dx(x), dy(y), sx, sy, w, h};
    // A blit that lies wholly outside the source draws nothing.
    if (usesSource(rop) && !limitToSource(area, src.width(), src.height())) return;
    const auto [x0, y0, sx0, sy0, ww, hh] = area;
    const Rect dst{clampCoord(x0), clampCoord(y0), clampCoord(x0 + ww), clampCoord(y0 + hh)};
    const Rect vis = intersect(dst, clipBounds_);
    if (vis.empty()) return;

    if (!usesSource(rop)) {
        const Pixel brushColor = toPixel(state_.brush.color);
        // Each clip rectangle is cut to the visible box; an empty piece yields no rows.
        for (const Rect& c : clip_.rects()) {
            const Rect part = intersect(c, vis);
            for (std::int32_t yy = part.top; yy < part.bottom; ++yy) {
                if (rop == Rop::PatCopy) {
                    // PatCopy goes through brushSpan, so it follows the brush style, hatching and
                    // the current binary mode.
                    brushSpan(yy, part.left, part.right, state_.brush);
                    continue;
                }
                Pixel* row = target_->row(yy);
                for (std::int32_t xx = part.left; xx < part.right; ++xx)
                    row[xx] = ropPixel(row[xx], brushColor, rop);
            }
        }
        return;
    }

    // Copying within one surface: take the visible source part aside first.
    const Surface* from = &src;
    Surface temp;
    // This is the source position of vis's top-left corner. For example, x0=5, vis.left=8 and
    // sx0=0 give fromX=3.
    std::int64_t fromX = sx0 + (vis.left - x0), fromY = sy0 + (vis.top - y0);
    // Blitting a surface onto itself with overlap would read pixels already written, so the
    // visible source is copied to `temp` first.
    if (&src == target_) {
        temp = Surface(static_cast<std::int32_t>(vis.width()),
                       static_cast<std::int32_t>(vis.height()));
        // If the temporary surface cannot be made, nothing is drawn.
        if (!temp.valid()) return;
        for (std::int32_t yy = 0; yy < temp.height(); ++yy)
            kernels::copySpan(temp.row(yy), src.row(static_cast<std::int32_t>(fromY + yy)) + fromX,
                              static_cast<std::size_t>(temp.width()));
        from = &temp;
        fromX = 0;
        fromY = 0;
    }
    for (const Rect& c : clip_.rects()) {
        const Rect part = intersect(c, vis);
        if (part.empty()) continue;
        for (std::int32_t yy = part.top; yy < part.bottom; ++yy) {
            // The source pointer is moved by the same amount as `part` is offset inside `vis`.
            const Pixel* s = from->row(static_cast<std::int32_t>(fromY + (yy - vis.top))) + fromX +
                             (part.left - vis.left);
            Pixel* d = target_->row(yy) + part.left;
            const auto n = static_cast<std::size_t>(part.right - part.left);
            if (rop == Rop::SrcCopy) {
                kernels::copySpan(d, s, n);
            } else {
                for (std::size_t i = 0; i < n; ++i) d[i] = ropPixel(d[i], s[i], rop);
            }
        }
    }
}

void Canvas::bitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                    const Frame32& src, std::int32_t sx, std::int32_t sy) {
    if (w <= 0 || h <= 0 || !src.valid()) return;
    BlitArea area{dx(x), dy(y), sx, sy, w, h};
    if (!limitToSource(area, src.width, src.height)) return;
    const auto [x0, y0, sx0, sy0, ww, hh] = area;
    const Rect dst{clampCoord(x0), clampCoord(y0), clampCoord(x0 + ww), clampCoord(y0 + hh)};
    const Rect vis = intersect(dst, clipBounds_);
    if (vis.empty()) return;
    for (const Rect& c : clip_.rects()) {
        const Rect part = intersect(c, vis);
        if (part.empty()) continue;
        // There is no temporary here, so the offset is measured from the area's start x0 rather
        // than from vis.
        const std::int64_t fromX = sx0 + (part.left - x0);
        for (std::int32_t yy = part.top; yy < part.bottom; ++yy) {
            // The frame row is raw bytes at four per pixel, hence `fromX * 4`.
            const std::uint8_t* s = src.row(static_cast<std::int32_t>(sy0 + (yy - y0))) + fromX * 4;
            kernels::copySpanOpaque32(target_->row(yy) + part.left, s,
                                      static_cast<std::size_t>(part.right - part.left));
        }
    }
}

void Canvas::bitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                    const Canvas& src, std::int32_t sx, std::int32_t sy, Rop rop) {
    // The other canvas's logical source point becomes surface coordinates by subtracting its
    // origin, then is clamped to 32 bits.
    bitBlt(x, y, w, h, src.surface(), clampCoord(std::int64_t{sx} - src.windowOrigin().x),
           clampCoord(std::int64_t{sy} - src.windowOrigin().y), rop);
}

void Canvas::stretchBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                        const Surface& src, std::int32_t sx, std::int32_t sy, std::int32_t sw,
                        std::int32_t sh, Rop rop) {
    // Any zero extent or an invalid source draws nothing.
    if (w == 0 || h == 0 || sw == 0 || sh == 0 || !src.valid()) return;
    // Normalise: destination left-to-right and top-to-bottom, mirroring flags for the source.
    std::int64_t x0 = dx(x), y0 = dy(y), dw = w, dh = h;
    std::int64_t s0x = sx, s0y = sy, ssw = sw, ssh = sh;
    bool mirrorX = false, mirrorY = false;
    // A negative extent moves the start back and toggles mirroring, so a flip on both sides
    // cancels out. For example, x0=20 with w=-10 becomes x0=10, dw=10, mirrored.
    if (dw < 0) {
        x0 += dw;
        dw = -dw;
        mirrorX = !mirrorX;
    }
    if (dh < 0) {
        y0 += dh;
        dh = -dh;
        mirrorY = !mirrorY;
    }
    if (ssw < 0) {
        s0x += ssw;
        ssw = -ssw;
        mirrorX = !mirrorX;
    }
    if (ssh < 0) {
        s0y += ssh;
        ssh = -ssh;
        mirrorY = !mirrorY;
    }
    const Rect dst{clampCoord(x0), clampCoord(y0), clampCoord(x0 + dw), clampCoord(y0 + dh)};
    const Rect vis = intersect(dst, clipBounds_);
    if (vis.empty()) return;
    // bitBlt subtracts the origin itself, so it is added back here to avoid applying it twice.
    if (dw == ssw && dh == ssh && !mirrorX && !mirrorY) {
        // Same size: a plain copy (window origin already applied, so undo it for bitBlt).
        bitBlt(clampCoord(x0 + state_.origin.x), clampCoord(y0 + state_.origin.y),
               static_cast<std::int32_t>(dw), static_cast<std::int32_t>(dh), src,
               static_cast<std::int32_t>(s0x), static_cast<std::int32_t>(s0y), rop);
        return;
    }
    // Source column for each visible destination column (centre sampling); -1 outside source.
    std::vector<std::int32_t> cols(static_cast<std::size_t>(vis.width()));
    // The column map is built once per visible column and reused for every row.
    for (std::int64_t i = 0; i < vis.width(); ++i) {
        const std::int64_t di = vis.left + i - x0;
        // Centre sampling: for dw=4 and ssw=2, di=0..3 give 0,0,1,1. The 128-bit product keeps
        // (2di+1)*ssw from overflowing 64 bits.
        std::int64_t si = static_cast<std::int64_t>(((__int128)(2 * di + 1) * ssw) / (2 * dw));
        if (mirrorX) si = ssw - 1 - si;
        const std::int64_t abs = s0x + si;
        // Columns that fall outside the source are marked -1 and skipped when copying.
        cols[static_cast<std::size_t>(i)] =
            (abs >= 0 && abs < src.width()) ? static_cast<std::int32_t>(abs) : -1;
    }
    for (const Rect& c : clip_.rects()) {
        const Rect part = intersect(c, vis);
        for (std::int32_t yy = part.top; yy < part.bottom; ++yy) {
            const std::int64_t dj = yy - y0;
            // Rows use the same centre sampling as columns.
            std::int64_t sj = static_cast<std::int64_t>(((__int128)(2 * dj + 1) * ssh) / (2 * dh));
            if (mirrorY) sj = ssh - 1 - sj;
            const std::int64_t sy2 = s0y + sj;
            // Destination rows whose source row lies outside the source are left untouched.
            if (sy2 < 0 || sy2 >= src.height()) continue;
            const Pixel* srow = src.row(static_cast<std::int32_t>(sy2));
            Pixel* drow = target_->row(yy);
            for (std::int32_t xx = part.left; xx < part.right; ++xx) {
                const std::int32_t sc = cols[static_cast<std::size_t>(xx - vis.left)];
                if (sc >= 0) drow[xx] = ropPixel(drow[xx], srow[sc], rop);
            }
        }
    }
}

// The whole source is placed at logical (x, y); there are no size or source-offset arguments.
void Canvas::transparentBlt(std::int32_t x, std::int32_t y, const Surface& src, ColorRef key) {
    if (!src.valid()) return;
    const std::int64_t x0 = dx(x), y0 = dy(y);
    const Rect dst{clampCoord(x0), clampCoord(y0), clampCoord(x0 + src.width()),
                   clampCoord(y0 + src.height())};
    // The key is converted to a pixel once, outside the loops.
    const Pixel k = toPixel(key);
    for (const Rect& c : clip_.rects()) {
        // The clip rectangles lie inside the surface, so cutting each one by dst is enough and no
        // separate visible box is needed.
        const Rect part = intersect(c, dst);
        for (std::int32_t yy = part.top; yy < part.bottom; ++yy)
            kernels::copySpanKeyed(target_->row(yy) + part.left,
                                   src.row(static_cast<std::int32_t>(yy - y0)) + (part.left - x0),
                                   static_cast<std::size_t>(part.right - part.left), k);
    }
}

}  // namespace kvr::gfx
