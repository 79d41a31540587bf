#include "gfx/raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kvr::gfx::raster {

namespace {

using i64 = std::int64_t;
using i128 = __int128;

// ceil(a / b) for b > 0.
i128 ceilDiv(i128 a, i128 b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
i128 floorDiv(i128 a, i128 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void linePixels(i64 x0, i64 y0, i64 x1, i64 y1, const Rect& clip, const PixelFn& fn) {
    if (clip.empty()) return;
    const i64 dx = x1 - x0, dy = y1 - y0;
    if (dx == 0 && dy == 0) return;  // no pixel: the only one would be the last
    const i64 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    // Octant bias (see header): octants 3 (x<0, y-major, y>=0), 5 (x<0,y<0, x-major),
    // 6 (x<0, y<0, y-major) and 8 (x>=0, y<0, x-major).
    int bias = 0;
    if (dx < 0 && dy >= 0 && !xMajor) bias = 1;
    if (dx < 0 && dy < 0) bias = 1;
    if (dx >= 0 && dy < 0 && xMajor) bias = 1;

    // Work in (major, minor) coordinates.
    const i64 ma0 = xMajor ? x0 : y0, mi0 = xMajor ? y0 : x0;
    const i64 dMa = xMajor ? adx : ady, dMi = xMajor ? ady : adx;
    const int sMa = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int sMi = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const i64 cMaLo = xMajor ? clip.left : clip.top,
              cMaHi = (xMajor ? clip.right : clip.bottom) - 1;
    const i64 cMiLo = xMajor ? clip.top : clip.left,
              cMiHi = (xMajor ? clip.bottom : clip.right) - 1;

    // Pixel i (0 <= i < dMa) sits at major = ma0 + sMa*i and
    // minor = mi0 + sMi*m(i), m(i) = ceil((2*i*dMi - dMa + bias) / (2*dMa)).
    // Range of i where the major coordinate is inside the clip box:
    i64 iLo, iHi;
    if (sMa > 0) {
        iLo = cMaLo - ma0;
        iHi = cMaHi - ma0;
    } else {
        iLo = ma0 - cMaHi;
        iHi = ma0 - cMaLo;
    }
    iLo = std::max<i64>(iLo, 0);
    iHi = std::min<i64>(iHi, dMa - 1);
    if (iLo > iHi) return;
    // Narrow further by the minor range: m(i) is non-decreasing, so the minor offset limits give
    // an i range too. Offsets allowed: [mLo, mHi].
    i64 mLo, mHi;
    if (sMi > 0) {
        mLo = cMiLo - mi0;
        mHi = cMiHi - mi0;
    } else {
        mLo = mi0 - cMiHi;
        mHi = mi0 - cMiLo;
    }
    if (mHi < 0) return;
    if (dMi == 0) {
        if (mLo > 0) return;
    } else {
        // smallest i with m(i) >= mLo:  (2*i*dMi - dMa + bias) > 2*dMa*(mLo-1)
        if (mLo > 0) {
            const i128 need = i128{2} * dMa * (mLo - 1) + dMa - bias;  // 2*i*dMi > need
            const i128 i = floorDiv(need, i128{2} * dMi) + 1;
            if (i > iLo) iLo = i > iHi ? iHi + 1 : static_cast<i64>(i);
        }
        // largest i with m(i) <= mHi: 2*i*dMi - dMa + bias <= 2*dMa*mHi
        const i128 lim = i128{2} * dMa * mHi + dMa - bias;
        const i128 i = floorDiv(lim, i128{2} * dMi);
        if (i < iHi) iHi = i < iLo ? iLo - 1 : static_cast<i64>(i);
    }
    if (iLo > iHi) return;

    // Start the incremental error at iLo.
    i64 m = static_cast<i64>(ceilDiv(i128{2} * iLo * dMi - dMa + bias, i128{2} * dMa));
    // err = 2*(iLo+1)*dMi - dMa - 2*dMa*m  (the decision value for stepping after pixel iLo)
    i64 err = static_cast<i64>(i128{2} * (iLo + 1) * dMi - dMa - i128{2} * dMa * m);
    for (i64 i = iLo; i <= iHi; ++i) {
        const i64 ma = ma0 + sMa * i;
        const i64 mi = mi0 + sMi * m;
        if (mi >= cMiLo && mi <= cMiHi) {
            if (xMajor)
                fn(static_cast<std::int32_t>(ma), static_cast<std::int32_t>(mi), i);
            else
                fn(static_cast<std::int32_t>(mi), static_cast<std::int32_t>(ma), i);
        }
        if (err + bias > 0) {
            ++m;
            err += 2 * dMi - 2 * dMa;
        } else {
            err += 2 * dMi;
        }
    }
}

std::optional<std::pair<i64, i64>> ellipseRow(i64 w, i64 h, i64 ry) {
    if (w <= 0 || h <= 0) return std::nullopt;
    if (ry < 0 || ry >= h) return std::nullopt;
    // Centre-sampled: pixel x (relative) is inside when
    //   (2x+1-w)^2 * h^2 + (2y+1-h)^2 * w^2 <= w^2 * h^2.
    const i64 ny = 2 * ry + 1 - h;
    const long double fw = static_cast<long double>(w), fh = static_cast<long double>(h);
    const long double q = 1.0L - (static_cast<long double>(ny) * ny) / (fh * fh);
    if (q < 0) return std::nullopt;
    const long double s = fw * std::sqrt(q);  // |2x+1-w| <= s
    i64 xl = static_cast<i64>(std::ceil((fw - 1.0L - s) / 2.0L));
    if (w <= 32767 && h <= 32767) {
        // Exact correction for sizes where the integer test fits in 64 bits.
        auto inside = [&](i64 x) {
            const i64 nx = 2 * x + 1 - w;
            return nx * nx * h * h + ny * ny * w * w <= w * w * h * h;
        };
        while (xl > 0 && inside(xl - 1)) --xl;
        while (xl < w && !inside(xl)) ++xl;
    }
    xl = std::clamp<i64>(xl, 0, w);
    // The ellipse touches all four sides of its box, as GDI's does: the middle row(s) span the
    // full width, and rows of thin ellipses that no pixel centre reaches keep the middle pixel(s).
    if (ry == (h - 1) / 2 || ry == h / 2) xl = 0;
    if (xl > w - 1 - xl) xl = (w - 1) / 2;
    const i64 xr = w - 1 - xl;  // symmetric
    return std::make_pair(xl, xr);
}

void steppedLinePixels(i64 x0, i64 y0, i64 x1, i64 y1, i64 maxSteps, const Rect& clip,
                       const PixelFn& fn) {
    const i64 dx = x1 - x0, dy = y1 - y0;
    i64 steps = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    steps = std::max<i64>(std::min(steps, maxSteps), 0);
    for (i64 s = 0; s <= steps; ++s) {
        const double t = steps ? static_cast<double>(s) / static_cast<double>(steps) : 0.0;
        const i64 x = std::llround(static_cast<double>(x0) + static_cast<double>(dx) * t);
        const i64 y = std::llround(static_cast<double>(y0) + static_cast<double>(dy) * t);
        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
            fn(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), s);
    }
}

void polygonSpans(const Point* pts, std::size_t n, bool winding, const Rect& clip,
                  const SpanFn& fn) {
    if (n < 3 || clip.empty()) return;
    struct Edge {
        i64 x0, y0, x1, y1;  // y0 < y1
        int dir;
    };
    std::vector<Edge> edges;
    edges.reserve(n);
    i64 minY = INT64_MAX, maxY = INT64_MIN;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = pts[i];
        const Point& b = pts[(i + 1) % n];
        if (a.y == b.y) continue;
        Edge e = a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1};
        minY = std::min(minY, e.y0);
        maxY = std::max(maxY, e.y1);
        edges.push_back(e);
    }
    if (edges.empty()) return;
    // Pixel (x, y) stands for the point (x, y), the point a line through it steps on: an edge
    // crosses the rows y0 <= y < y1.
    const i64 yStart = std::max<i64>(minY, clip.top);
    const i64 yEnd = std::min<i64>(maxY, clip.bottom);  // exclusive
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    std::vector<std::pair<i64, int>> xs;  // (first pixel column at or right of the crossing, dir)
    std::vector<const Edge*> active;
    std::size_t next = 0;
    for (i64 y = yStart; y < yEnd; ++y) {
        while (next < edges.size() && edges[next].y0 <= y) active.push_back(&edges[next++]);
        active.erase(
            std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->y1 <= y; }),
            active.end());
        xs.clear();
        for (const Edge* e : active) {
            // crossing x on row y: xc = x0 + (x1-x0)*(y-y0)/(y1-y0); the first pixel at or right
            // of it is ceil(xc), so a span [ceil(left), ceil(right)) keeps points on a left edge
            // and leaves those on a right edge out.
            const i128 den = e->y1 - e->y0;
            const i128 num = i128{e->x0} * den + i128{e->x1 - e->x0} * (y - e->y0);
            xs.emplace_back(static_cast<i64>(ceilDiv(num, den)), e->dir);
        }
        std::sort(xs.begin(), xs.end());
        int wind = 0;
        for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
            wind = winding ? wind + xs[k].second : wind ^ 1;
            if (wind == 0) continue;
            const i64 a = std::max<i64>(xs[k].first, clip.left);
            const i64 b = std::min<i64>(xs[k + 1].first, clip.right);
            if (a < b)
                fn(static_cast<std::int32_t>(y), static_cast<std::int32_t>(a),
                   static_cast<std::int32_t>(b));
        }
    }
}

}  // namespace kvr::gfx::raster
