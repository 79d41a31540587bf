// Regions: sets of pixels stored as a list of non-overlapping rectangles in y-x bands, as
// clipping and window regions need them.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/geometry.h"

namespace kvr::gfx {

// How a self-intersecting polygon is filled: ALTERNATE (even-odd) or WINDING (non-zero).
enum class FillMode : std::uint8_t { Alternate = 1, Winding = 2 };

// A set of pixels. The rectangles are sorted by top then left; rectangles of one band share
// top and bottom, never overlap or touch, and vertically adjacent equal bands are merged, so
// two equal pixel sets always have equal rectangle lists.
class Region {
public:
    Region() = default;
    explicit Region(const Rect& r);

    // Union of any rectangles (overlapping or not; empty ones are ignored).
    static Region fromRects(const std::vector<Rect>& rects);
    // The pixels whose centres lie inside the polygon, limited to `limit` (pixel rows outside it
    // are never visited, so enormous coordinates stay cheap).
    static Region fromPolygon(const Point* points, std::size_t count, FillMode mode,
                              const Rect& limit);
    // The pixels of a width x height mask (one byte per pixel, rows top to bottom) whose byte
    // is below `below`; bytes past `size` count as outside.
    static Region fromMask(const std::uint8_t* mask, std::size_t size, std::int32_t width,
                           std::int32_t height, std::uint8_t below);

    bool empty() const { return rects_.empty(); }
    const std::vector<Rect>& rects() const { return rects_; }
    // Smallest rectangle holding the region (all zeroes when empty).
    Rect bounds() const;
    bool contains(std::int32_t x, std::int32_t y) const;
    // True when some pixel of r belongs to the region.
    bool intersects(const Rect& r) const;

    Region united(const Region& other) const;
    Region intersected(const Region& other) const;
    Region subtracted(const Region& other) const;
    Region xored(const Region& other) const;
    Region intersected(const Rect& r) const { return intersected(Region(r)); }
    // Moves every rectangle, saturating at the coordinate range.
    void offset(std::int64_t dx, std::int64_t dy);

    // Calls f(x0, x1) for each part of the pixel row y, x0 <= x < x1, that lies in the region.
    template <class F>
    void forEachSpan(std::int32_t y, std::int64_t x0, std::int64_t x1, F&& f) const {
        for (std::size_t i = firstRectAtOrBelow(y); i < rects_.size(); ++i) {
            const Rect& r = rects_[i];
            if (r.top > y) break;
            if (r.bottom <= y) continue;
            const std::int64_t a = std::max<std::int64_t>(x0, r.left);
            const std::int64_t b = std::min<std::int64_t>(x1, r.right);
            if (a < b) f(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
        }
    }

    friend bool operator==(const Region&, const Region&) = default;

private:
    enum class Op { Union, Intersect, Subtract, Xor };
    static Region combine(const Region& a, const Region& b, Op op);
    std::size_t firstRectAtOrBelow(std::int32_t y) const;
    std::vector<Rect> rects_;
};

}  // namespace kvr::gfx
