// Scan conversion: turns lines, ellipses and polygons into pixels or spans, visiting only the
// part that lies inside a clip box. No pixel memory is touched here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "gfx/geometry.h"

namespace kvr::gfx::raster {

// Called for each pixel (x, y) of a line; `index` counts pixels from the line's start (used by
// dashed pens, so that clipping does not shift the dash pattern).
using PixelFn = std::function<void(std::int32_t x, std::int32_t y, std::int64_t index)>;
// Called for each span of a row: pixels x0 <= x < x1 of row y, within the clip box.
using SpanFn = std::function<void(std::int32_t y, std::int32_t x0, std::int32_t x1)>;

// The pixels of the line from (x0, y0) towards (x1, y1) by the Bresenham rule of the Windows
// drawing interface: the last pixel is left out, and the tie between two pixels goes the way
// the octant dictates (octants 3, 5, 6 and 8, counted counter-clockwise from +x with y down,
// take the other pixel). Only pixels inside `clip` are reported; the work is bounded by the
// clip box, not by the line's length.
void linePixels(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                const Rect& clip, const PixelFn& fn);

// The pixels of the segment from (x0, y0) to (x1, y1) taken in unit steps along its longer
// axis, both ends included, each position rounded to the nearest pixel (halves away from
// zero). At most `maxSteps` steps are taken; only pixels inside `clip` are reported. (The
// outline of a window's shape polygon.)
void steppedLinePixels(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                       std::int64_t maxSteps, const Rect& clip, const PixelFn& fn);

// Row extent of the ellipse inscribed in a w x h box at the origin: pixels whose centres lie
// inside the ellipse; the middle rows span the full width and every row has at least its
// middle pixel(s), so the ellipse touches all four sides of the box. Returns the inclusive [first,
// last] columns of row y (0 <= y < h), or nothing when the row misses the ellipse. Rows are
// symmetric left/right and top/bottom.
std::optional<std::pair<std::int64_t, std::int64_t>> ellipseRow(std::int64_t w, std::int64_t h,
                                                                std::int64_t y);

// The pixels inside the polygon, row by row (rows in increasing order, spans of a row in
// increasing x, clipped to `clip`). Alternate (even-odd) or winding fill. Pixel (x, y) is
// sampled at the point (x, y), the same point linePixels steps on, so a fill meets the outline
// drawn through its vertices: points on a left or top edge are inside, points on a right or
// bottom edge outside.
void polygonSpans(const Point* points, std::size_t count, bool winding, const Rect& clip,
                  const SpanFn& fn);

}  // namespace kvr::gfx::raster
