/*
 * Builds and combines pixel regions kept as banded rectangle lists. Every band is written through
 * appendBand, which takes bands top to bottom and folds one into the band just above when their
 * spans match and the two touch; combine, fromPolygon and fromMask all build their output that
 * way. combine cuts the plane at every distinct top and bottom of both inputs, reads each input's
 * spans for a strip with bandAt, and decides every piece between consecutive x edges by the set
 * operation. bandAt and inSpans keep cursors across calls, so callers must ask for increasing y
 * and increasing x. fromRects reduces to repeated unions.
 */
#include "gfx/region.h"

#include <algorithm>

#include "gfx/raster.h"

namespace kvr::gfx {

namespace {

using Spans = std::vector<std::pair<std::int32_t, std::int32_t>>;  // sorted, disjoint [a, b)

// The x-intervals of the band of `rects` that covers row y.
Spans bandAt(const std::vector<Rect>& rects, std::size_t& cursor, std::int32_t y) {
    while (cursor < rects.size() && rects[cursor].bottom <= y) ++cursor;
    // The cursor skips rectangles wholly above y and stays advanced for the next call, which is
    // sound only because y never decreases between calls; the scan stops at the first rectangle
    // starting below y, since rectangles are sorted by top.
    Spans out;
    for (std::size_t i = cursor; i < rects.size() && rects[i].top <= y; ++i)
        if (rects[i].bottom > y) out.emplace_back(rects[i].left, rects[i].right);
    return out;
}

// k is kept by the caller and only moves forward past spans ending at or before x, so x must not
// decrease between calls with the same k; e.g. spans [2,5) and [8,9) with x = 5 move k to [8,9),
// and 8 > 5 gives false.
bool inSpans(const Spans& s, std::size_t& k, std::int32_t x) {
    while (k < s.size() && s[k].second <= x) ++k;
    return k < s.size() && s[k].first <= x;
}

// Appends one band to `out`, merging it with the band just above when equal and adjacent.
void appendBand(std::vector<Rect>& out, std::size_t& lastBandStart, std::int32_t top,
                std::int32_t bottom, const Spans& spans) {
    // An empty band writes nothing, so the next band's top no longer equals the last bottom and
    // cannot be merged across the gap.
    if (spans.empty()) return;
    // lastBandStart indexes the first rectangle of the last band written; everything from there to
    // the end of out is that band.
    const std::size_t prevCount = out.size() - lastBandStart;
    // Merging needs the same span count, the previous band ending exactly at top and equal spans
    // pairwise: a band 3..5 holding [0,4) followed by 5..6 holding [0,4) becomes one rectangle
    // 3..6.
    if (prevCount == spans.size() && prevCount > 0 && out[lastBandStart].bottom == top) {
        bool same = true;
        for (std::size_t i = 0; i < spans.size() && same; ++i)
            same = out[lastBandStart + i].left == spans[i].first &&
                   out[lastBandStart + i].right == spans[i].second;
        if (same) {
            for (std::size_t i = lastBandStart; i < out.size(); ++i) out[i].bottom = bottom;
            return;
        }
    }
    lastBandStart = out.size();
    for (const auto& s : spans) out.push_back({s.first, top, s.second, bottom});
}

}  // namespace

Region::Region(const Rect& r) {
    if (!r.empty()) rects_.push_back(r);
}

Region Region::fromRects(const std::vector<Rect>& rects) {
    // United pairwise, so that many small rectangles (a traced outline) cost n log n, not n^2.
    std::vector<Region> parts;
    parts.reserve(rects.size());
    for (const Rect& r : rects)
        if (!r.empty()) parts.emplace_back(r);
    // Each pass unites neighbours pairwise and moves an odd last one along unchanged, so 5 parts
    // become 3, then 2, then 1.
    while (parts.size() > 1) {
        std::size_t kept = 0;
        // kept never exceeds i, so a slot is overwritten only after it has been read.
        for (std::size_t i = 0; i < parts.size(); i += 2)
            parts[kept++] =
                i + 1 < parts.size() ? parts[i].united(parts[i + 1]) : std::move(parts[i]);
        parts.resize(kept);
    }
    return parts.empty() ? Region{} : std::move(parts[0]);
}

Region Region::fromPolygon(const Point* points, std::size_t count, FillMode mode,
                           const Rect& limit) {
    Region out;
    std::size_t lastBand = 0;
    std::int32_t pendingY = 0;
    Spans row;
    bool havePending = false;
    // Spans of one row are gathered first and written as a one-pixel-tall band; polygonSpans
    // reports rows in increasing order, which is the order appendBand needs. Rows without spans
    // never reach the callback and leave no band.
    auto flushRow = [&]() {
        if (havePending) appendBand(out.rects_, lastBand, pendingY, pendingY + 1, row);
        row.clear();
        havePending = false;
    };
    raster::polygonSpans(points, count, mode == FillMode::Winding, limit,
                         [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
                             if (!havePending || y != pendingY) {
                                 flushRow();
                                 pendingY = y;
                                 havePending = true;
                             }
                             // Spans of one row arrive sorted; join touching ones.
                             if (!row.empty() && row.back().second >= x0)
                                 row.back().second = std::max(row.back().second, x1);
                             else
                                 row.emplace_back(x0, x1);
                         });
    // The last row is still pending when polygonSpans returns.
    flushRow();
    return out;
}

Region Region::fromMask(const std::uint8_t* mask, std::size_t size, std::int32_t width,
                        std::int32_t height, std::uint8_t below) {
    Region out;
    if (!mask || width <= 0 || height <= 0) return out;
    std::size_t lastBand = 0;
    Spans row;
    for (std::int32_t y = 0; y < height; ++y) {
        // The row offset is computed in size_t so that y * width cannot overflow 32 bits.
        const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        // A row starting at or past size, and every row after it, lies outside, so the scan stops.
        if (start >= size) break;
        // A short final row reads only the bytes present; its remaining columns count as outside.
        const std::size_t avail =
            std::min<std::size_t>(static_cast<std::size_t>(width), size - start);
        const std::uint8_t* p = mask + start;
        row.clear();
        for (std::size_t x = 0; x < avail;) {
            // Each run of bytes below `below` becomes one span [first, x): with below = 128, a row
            // 200, 10, 20, 255 gives the span [1, 3).
            if (p[x] >= below) {
                ++x;
                continue;
            }
            const std::size_t first = x;
            while (x < avail && p[x] < below) ++x;
            row.emplace_back(static_cast<std::int32_t>(first), static_cast<std::int32_t>(x));
        }
        // Consecutive identical mask rows merge into one taller band.
        appendBand(out.rects_, lastBand, y, y + 1, row);
    }
    return out;
}

Rect Region::bounds() const {
    Rect b;
    // b starts as a default Rect, which is what an empty region returns.
    for (const Rect& r : rects_) b = unite(b, r);
    return b;
}

std::size_t Region::firstRectAtOrBelow(std::int32_t y) const {
    // Rectangles are sorted by top; bands do not overlap, so the first rectangle whose bottom
    // lies below y starts the band of interest.
    auto it = std::partition_point(rects_.begin(), rects_.end(),
                                   [y](const Rect& r) { return r.bottom <= y; });
    return static_cast<std::size_t>(it - rects_.begin());
}

bool Region::contains(std::int32_t x, std::int32_t y) const {
    bool hit = false;
    // The end x + 1 is formed in 64 bits so that x at the top of the int32 range does not
    // overflow.
    forEachSpan(y, x, std::int64_t{x} + 1, [&](std::int32_t, std::int32_t) { hit = true; });
    return hit;
}

bool Region::intersects(const Rect& r) const {
    if (r.empty()) return false;
    for (const Rect& q : rects_)
        if (!intersect(q, r).empty()) return true;
    return false;
}

Region Region::united(const Region& o) const { return combine(*this, o, Op::Union); }
Region Region::intersected(const Region& o) const { return combine(*this, o, Op::Intersect); }
Region Region::subtracted(const Region& o) const { return combine(*this, o, Op::Subtract); }
Region Region::xored(const Region& o) const { return combine(*this, o, Op::Xor); }

void Region::offset(std::int64_t dx, std::int64_t dy) {
    std::vector<Rect> moved;
    moved.reserve(rects_.size());
    for (const Rect& r : rects_) moved.push_back(gfx::offset(r, dx, dy));
    // Saturation may collapse or merge rectangles at the edge of the range; rebuild then.
    bool intact = true;
    for (std::size_t i = 0; i < moved.size() && intact; ++i)
        intact = moved[i].width() == rects_[i].width() && moved[i].height() == rects_[i].height();
    if (intact)
        rects_ = std::move(moved);
    else
        *this = fromRects(moved);
}

namespace {

bool holds(const Rect& outer, const Rect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace

Region Region::combine(const Region& a, const Region& b, Op op) {
    // Fast paths.
    if (op == Op::Intersect && (a.empty() || b.empty())) return {};
    // A rectangle holding the whole of the other region leaves it as it is (regions are kept in
    // one canonical form, so the copy is exactly what the band sweep would build).
    if (op == Op::Intersect && a.rects_.size() == 1 && holds(a.rects_[0], b.bounds())) return b;
    if (op == Op::Intersect && b.rects_.size() == 1 && holds(b.rects_[0], a.bounds())) return a;
    // Subtracting from an empty region, or subtracting an empty one, leaves a unchanged.
    if (op == Op::Subtract && (a.empty() || b.empty())) return a;
    if ((op == Op::Union || op == Op::Xor) && a.empty()) return b;
    if ((op == Op::Union || op == Op::Xor) && b.empty()) return a;

    // Between two consecutive values of ys neither input changes its spans, so each strip [y0, y1)
    // can be handled as a single band.
    std::vector<std::int32_t> ys;
    ys.reserve((a.rects_.size() + b.rects_.size()) * 2);
    for (const Rect& r : a.rects_) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    for (const Rect& r : b.rects_) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    Region out;
    std::size_t lastBand = 0, ca = 0, cb = 0;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const std::int32_t y0 = ys[i], y1 = ys[i + 1];
        // y0 only increases, so the cursors ca and cb only move forward; a strip covered by
        // neither input gives an empty result that appendBand skips.
        const Spans sa = bandAt(a.rects_, ca, y0);
        const Spans sb = bandAt(b.rects_, cb, y0);
        std::vector<std::int32_t> xs;
        for (const auto& s : sa) {
            xs.push_back(s.first);
            xs.push_back(s.second);
        }
        for (const auto& s : sb) {
            xs.push_back(s.first);
            xs.push_back(s.second);
        }
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        Spans res;
        std::size_t ka = 0, kb = 0;
        // Each interval [xs[j], xs[j+1]) lies wholly inside or outside each input, so testing its
        // left end decides it: with a = [0,4) and b = [2,6), xs is 0, 2, 4, 6; Subtract keeps
        // [0,2) and Xor keeps [0,2) and [4,6).
        for (std::size_t j = 0; j + 1 < xs.size(); ++j) {
            const bool ia = inSpans(sa, ka, xs[j]);
            const bool ib = inSpans(sb, kb, xs[j]);
            bool in = false;
            switch (op) {
            case Op::Union: in = ia || ib; break;
            case Op::Intersect: in = ia && ib; break;
            case Op::Subtract: in = ia && !ib; break;
            case Op::Xor: in = ia != ib; break;
            }
            if (!in) continue;
            // Touching pieces are joined so that spans of a band never touch, as the canonical
            // form requires.
            if (!res.empty() && res.back().second == xs[j])
                res.back().second = xs[j + 1];
            else
                res.emplace_back(xs[j], xs[j + 1]);
        }
        appendBand(out.rects_, lastBand, y0, y1, res);
    }
    return out;
}

}  // namespace kvr::gfx
