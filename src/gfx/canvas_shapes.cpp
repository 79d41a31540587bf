// Lines and shapes: pens, rectangles, ellipses and polygons.
#include <algorithm>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/raster.h"

namespace kvr::gfx {

namespace {

// Dash patterns of the one-pixel styled pens: alternating on/off run lengths.
struct DashPattern {
    int count;
    int runs[6];
};
constexpr DashPattern kDash{2, {18, 6}};
constexpr DashPattern kDot{2, {3, 3}};
constexpr DashPattern kDashDot{4, {9, 6, 3, 6}};
constexpr DashPattern kDashDotDot{6, {9, 3, 3, 3, 3, 3}};

const DashPattern* patternFor(PenStyle s) {
    switch (s) {
    case PenStyle::Dash: return &kDash;
    case PenStyle::Dot: return &kDot;
    case PenStyle::DashDot: return &kDashDot;
    case PenStyle::DashDotDot: return &kDashDotDot;
    default: return nullptr;
    }
}

// True when position `pos` of the pattern is drawn with the pen (false: a gap).
bool dashOn(const DashPattern& p, std::int64_t pos) {
    int period = 0;
    for (int i = 0; i < p.count; ++i) period += p.runs[i];
    std::int64_t k = pos % period;
    if (k < 0) k += period;
    for (int i = 0; i < p.count; ++i) {
        if (k < p.runs[i]) return (i % 2) == 0;
        k -= p.runs[i];
    }
    return true;
}

std::int32_t penWidth(const Pen& p) { return std::clamp(p.width, 1, 4096); }

}  // namespace

void Canvas::penPixel(std::int64_t x, std::int64_t y, std::int64_t index, bool styled) {
    const Pen& pen = state_.pen;
    Pixel color = toPixel(pen.color);
    if (styled) {
        const DashPattern* pat = patternFor(pen.style);
        if (pat && !dashOn(*pat, state_.dashPos + index)) {
            if (state_.bkMode != BkMode::Opaque) return;
            color = toPixel(state_.bkColor);
        }
    }
    const std::int32_t w = styled ? 1 : penWidth(pen);
    if (w == 1) {
        fillDeviceSpan(static_cast<std::int32_t>(y), x, x + 1, color);
        return;
    }
    // A wide pen is a round brush stamped along the line.
    const std::int64_t half = w / 2;
    for (std::int64_t ry = 0; ry < w; ++ry) {
        const std::int64_t py = y - half + ry;
        if (py < clipBounds_.top || py >= clipBounds_.bottom) continue;
        const auto row = raster::ellipseRow(w, w, ry);
        if (!row) continue;
        fillDeviceSpan(static_cast<std::int32_t>(py), x - half + row->first,
                       x - half + row->second + 1, color);
    }
}

void Canvas::penLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    const Pen& pen = state_.pen;
    if (pen.style == PenStyle::Null || clip_.empty()) return;
    const bool styled = patternFor(pen.style) != nullptr;
    const std::int32_t w = styled ? 1 : penWidth(pen);
    if (!styled && w == 1 && (y0 == y1 || x0 == x1) && (x0 != x1 || y0 != y1)) {
        // A level or upright line of a plain one-pixel pen is one span, or one pixel a row:
        // the same pixels the stepping below visits (the last one left out).
        const Pixel color = toPixel(pen.color);
        if (y0 == y1) {
            if (y0 < clipBounds_.top || y0 >= clipBounds_.bottom) return;
            const std::int64_t a = x1 > x0 ? x0 : x1 + 1, b = x1 > x0 ? x1 : x0 + 1;
            fillDeviceSpan(static_cast<std::int32_t>(y0), a, b, color);
            return;
        }
        if (x0 < clipBounds_.left || x0 >= clipBounds_.right) return;
        const std::int64_t a = std::max<std::int64_t>(y1 > y0 ? y0 : y1 + 1, clipBounds_.top);
        const std::int64_t b = std::min<std::int64_t>(y1 > y0 ? y1 : y0 + 1, clipBounds_.bottom);
        for (std::int64_t y = a; y < b; ++y)
            fillDeviceSpan(static_cast<std::int32_t>(y), x0, x0 + 1, color);
        return;
    }
    // Visit only pixels whose pen footprint can reach the clip box.
    const Rect reach = inflate(clipBounds_, w, w);
    if (!styled && w == 1 && clip_.rects().size() == 1) {
        // A plain one-pixel pen under a rectangular clip: each pixel inside the clip box is
        // stored directly.
        const Pixel color = toPixel(pen.color);
        const auto rop = static_cast<unsigned>(state_.rop2);
        const Rect box = clipBounds_;
        raster::linePixels(x0, y0, x1, y1, reach,
                           [&](std::int32_t x, std::int32_t y, std::int64_t) {
                               if (x >= box.left && x < box.right && y >= box.top && y < box.bottom)
                                   rasterSpan(y, x, x + 1, color, rop);
                           });
        return;
    }
    raster::linePixels(x0, y0, x1, y1, reach, [&](std::int32_t x, std::int32_t y, std::int64_t i) {
        penPixel(x, y, i, styled);
    });
    if (styled) state_.dashPos += std::max(std::abs(x1 - x0), std::abs(y1 - y0));
}

void Canvas::moveTo(std::int32_t x, std::int32_t y) {
    state_.position = {x, y};
    state_.dashPos = 0;
}

void Canvas::lineTo(std::int32_t x, std::int32_t y) {
    penLine(dx(state_.position.x), dy(state_.position.y), dx(x), dy(y));
    state_.position = {x, y};
}

void Canvas::polyline(const std::vector<Point>& points) {
    if (points.size() < 2) return;
    const Point keep = state_.position;
    moveTo(points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) lineTo(points[i].x, points[i].y);
    state_.position = keep;
}

void Canvas::rectangle(const Rect& rIn) {
    const Rect r = normalized(rIn);
    if (r.empty()) return;
    const Pen& pen = state_.pen;
    const std::int64_t l = dx(r.left), t = dy(r.top), rr = dx(r.right), b = dy(r.bottom);
    if (pen.style == PenStyle::Null) {
        // Without a pen the interior is one pixel smaller on the right and at the bottom.
        const Rect in{clampCoord(l), clampCoord(t), clampCoord(rr - 1), clampCoord(b - 1)};
        const Rect d = intersect(in, clipBounds_);
        for (std::int32_t y = d.top; y < d.bottom; ++y) brushSpan(y, d.left, d.right, state_.brush);
        return;
    }
    if (patternFor(pen.style)) {
        const Rect in{clampCoord(l + 1), clampCoord(t + 1), clampCoord(rr - 1), clampCoord(b - 1)};
        const Rect d = intersect(in, clipBounds_);
        for (std::int32_t y = d.top; y < d.bottom; ++y) brushSpan(y, d.left, d.right, state_.brush);
        state_.dashPos = 0;
        penLine(l, t, rr - 1, t);
        penLine(rr - 1, t, rr - 1, b - 1);
        penLine(rr - 1, b - 1, l, b - 1);
        penLine(l, b - 1, l, t);
        return;
    }
    // Solid pens draw inside the rectangle: a frame w pixels thick.
    const std::int64_t w =
        std::min<std::int64_t>({penWidth(pen), (rr - l + 1) / 2, (b - t + 1) / 2});
    const Pixel pc = toPixel(pen.color);
    const std::int64_t yTop = std::max<std::int64_t>(t, clipBounds_.top);
    const std::int64_t yEnd = std::min<std::int64_t>(b, clipBounds_.bottom);
    for (std::int64_t y = yTop; y < yEnd; ++y) {
        const auto iy = static_cast<std::int32_t>(y);
        if (y < t + w || y >= b - w) {
            fillDeviceSpan(iy, l, rr, pc);
        } else {
            fillDeviceSpan(iy, l, l + w, pc);
            brushSpan(iy, std::max<std::int64_t>(l + w, clipBounds_.left),
                      std::min<std::int64_t>(rr - w, clipBounds_.right), state_.brush);
            fillDeviceSpan(iy, rr - w, rr, pc);
        }
    }
}

const Canvas::EllipseRows& Canvas::ellipseRowsFor(std::int64_t w, std::int64_t h) {
    for (const EllipseRows& e : ellipseRows_)
        if (e.w == w && e.h == h) return e;
    constexpr std::size_t kKept = 8;
    if (ellipseRows_.size() < kKept) ellipseRows_.emplace_back();
    EllipseRows& e = ellipseRows_[nextEllipseSlot_++ % ellipseRows_.size()];
    e.w = w;
    e.h = h;
    e.rows.resize(static_cast<std::size_t>(h));
    for (std::int64_t y = 0; y < h; ++y) {
        const auto r = raster::ellipseRow(w, h, y);
        e.rows[static_cast<std::size_t>(y)] =
            r ? std::make_pair(static_cast<std::int32_t>(r->first),
                               static_cast<std::int32_t>(r->second))
              : std::make_pair(1, 0);
    }
    return e;
}

void Canvas::ellipse(const Rect& rIn) {
    const Rect r = normalized(rIn);
    if (r.empty()) return;
    const Pen& pen = state_.pen;
    const bool nullPen = pen.style == PenStyle::Null;
    std::int64_t l = dx(r.left), t = dy(r.top), rr = dx(r.right), b = dy(r.bottom);
    if (nullPen) {
        --rr;
        --b;
        if (rr <= l || b <= t) return;
    }
    // The box may lie beyond the 32-bit range after the origin shift; rows are computed in 64
    // bits relative to it.
    struct Box64 {
        std::int64_t l, t, r, b;
    };
    auto row = [](const Box64& bx,
                  std::int64_t y) -> std::optional<std::pair<std::int64_t, std::int64_t>> {
        auto e = raster::ellipseRow(bx.r - bx.l, bx.b - bx.t, y - bx.t);
        if (!e) return std::nullopt;
        return std::make_pair(e->first + bx.l, e->second + bx.l);
    };
    const Box64 outer{l, t, rr, b};
    const std::int64_t w = nullPen ? 0 : penWidth(pen);
    const Box64 inner{l + w, t + w, rr - w, b - w};
    const bool hasInner = inner.r > inner.l && inner.b > inner.t;
    const Pixel pc = toPixel(pen.color);
    const std::int64_t yTop = std::max<std::int64_t>(t, clipBounds_.top);
    const std::int64_t yEnd = std::min<std::int64_t>(b, clipBounds_.bottom);
    if (yTop >= yEnd) return;
    // The outer rows of the visible part and one row either side, [first, last] (first > last:
    // the row misses the ellipse), from the table of the box's size or, for boxes too large to
    // keep, computed once each (a one-pixel pen reads every row three times).
    using Extent = std::optional<std::pair<std::int64_t, std::int64_t>>;
    const std::int64_t ow = rr - l, oh = b - t;
    const EllipseRows* table =
        ow > 0 && ow <= 32767 && oh > 0 && oh <= 4096 ? &ellipseRowsFor(ow, oh) : nullptr;
    std::vector<std::pair<std::int64_t, std::int64_t>> rows(
        static_cast<std::size_t>(yEnd - yTop + 2), {1, 0});
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::int64_t y = yTop - 1 + static_cast<std::int64_t>(k);
        if (table == nullptr) {
            if (const Extent e = row(outer, y)) rows[k] = *e;
            continue;
        }
        const std::int64_t ry = y - t;
        if (ry < 0 || ry >= oh) continue;
        const auto& e = table->rows[static_cast<std::size_t>(ry)];
        if (e.first <= e.second) rows[k] = {e.first + l, e.second + l};
    }
    // Under a clip of several rectangles, a row's visible spans are looked up once and serve
    // its pen and brush parts alike (hatched brushes keep their own path).
    const bool rowSpans = clip_.rects().size() > 1 && state_.brush.style != BrushStyle::Hatched;
    const auto rop = static_cast<unsigned>(state_.rop2);
    std::vector<std::pair<std::int32_t, std::int32_t>> spans;
    auto fill = [&](std::int32_t iy, std::int64_t x0, std::int64_t x1, Pixel c) {
        if (!rowSpans) {
            fillDeviceSpan(iy, x0, x1, c);
            return;
        }
        for (const auto& [sa, sb] : spans) {
            const std::int64_t lo = std::max<std::int64_t>(sa, x0);
            const std::int64_t hi = std::min<std::int64_t>(sb, x1);
            if (lo < hi)
                rasterSpan(iy, static_cast<std::int32_t>(lo), static_cast<std::int32_t>(hi), c,
                           rop);
        }
    };
    auto fillBrush = [&](std::int32_t iy, std::int64_t x0, std::int64_t x1) {
        if (!rowSpans) {
            brushSpan(iy, x0, x1, state_.brush);
            return;
        }
        if (state_.brush.style == BrushStyle::Solid) fill(iy, x0, x1, toPixel(state_.brush.color));
    };
    for (std::int64_t y = yTop; y < yEnd; ++y) {
        const auto iy = static_cast<std::int32_t>(y);
        const std::size_t k = static_cast<std::size_t>(y - yTop + 1);
        const auto& o = rows[k];
        if (o.first > o.second) continue;
        if (rowSpans) {
            spans.clear();
            clip_.forEachSpan(
                iy, clipBounds_.left, clipBounds_.right,
                [&](std::int32_t sa, std::int32_t sb) { spans.emplace_back(sa, sb); });
        }
        if (nullPen) {
            fillBrush(iy, std::max<std::int64_t>(o.first, clipBounds_.left),
                      std::min<std::int64_t>(o.second + 1, clipBounds_.right));
            continue;
        }
        // Interior of a one-pixel pen: pixels whose four neighbours are all inside.
        Extent in;
        if (w == 1) {
            const auto& up = rows[k - 1];
            const auto& down = rows[k + 1];
            if (up.first <= up.second && down.first <= down.second) {
                const std::int64_t a = std::max({o.first + 1, up.first, down.first});
                const std::int64_t c = std::min({o.second - 1, up.second, down.second});
                if (a <= c) in = std::make_pair(a, c);
            }
        } else if (hasInner) {
            in = row(inner, y);
        }
        if (!in) {
            fill(iy, o.first, o.second + 1, pc);
            continue;
        }
        fill(iy, o.first, in->first, pc);
        fillBrush(iy, std::max<std::int64_t>(in->first, clipBounds_.left),
                  std::min<std::int64_t>(in->second + 1, clipBounds_.right));
        fill(iy, in->second + 1, o.second + 1, pc);
    }
}

void Canvas::polygon(const std::vector<Point>& points) {
    if (points.size() < 2) return;
    // Shift into device coordinates; points that leave the 32-bit range are clamped, which only
    // matters for polygons far outside any surface.
    std::vector<Point> dev;
    dev.reserve(points.size());
    for (const Point& p : points) dev.push_back({clampCoord(dx(p.x)), clampCoord(dy(p.y))});
    if (state_.brush.style != BrushStyle::Hollow && points.size() >= 3) {
        const Brush brush = state_.brush;
        raster::polygonSpans(
            dev.data(), dev.size(), state_.fillMode == FillMode::Winding, clipBounds_,
            [&](std::int32_t y, std::int32_t a, std::int32_t b) { brushSpan(y, a, b, brush); });
    }
    if (state_.pen.style == PenStyle::Null) return;
    state_.dashPos = 0;
    for (std::size_t i = 0; i < dev.size(); ++i) {
        const Point& a = dev[i];
        const Point& b = dev[(i + 1) % dev.size()];
        penLine(a.x, a.y, b.x, b.y);
    }
}

}  // namespace kvr::gfx
