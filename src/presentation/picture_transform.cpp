// Picture transform arithmetic (see picture_transform.h).
#include "presentation/picture_transform.h"

#include <algorithm>
#include <cmath>

#include "gfx/canvas.h"
#include "gfx/surface.h"

namespace kvr::presentation {

namespace {

// The quarter turns never reach this constant, because angleSinCos returns their exact values
// first.
constexpr double kRadiansPerDegree = 0.01745327777777778;  // 3.14159 / 180

// Not a number gives 0. The clamp to ±1e15 keeps the int64_t cast defined for infinities and huge
// values, and clampCoord then narrows the result to the coordinate range.
int32_t floorCoord(double v) {
    if (!(v == v)) return 0;
    return gfx::clampCoord(static_cast<int64_t>(std::clamp(std::floor(v), -1e15, 1e15)));
}

int32_t ceilCoord(double v) {
    if (!(v == v)) return 0;
    return gfx::clampCoord(static_cast<int64_t>(std::clamp(std::ceil(v), -1e15, 1e15)));
}

// The share of the origin along a turned box's width: −x0 / (x1 − x0), 0 for an empty box.
double share(double low, double high) { return high <= low ? 0 : -low / (high - low); }

// Truncates after clamping, so callers add 0.5 to round.
uint8_t channel(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

}  // namespace

// e.g. −90 gives 270, and 725 gives 5.
double normaliseAngle(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360.0;
    if (a >= 360.0) a = 0;  // −1e-20 + 360 rounds to 360
    return a;
}

SinCos angleSinCos(double degrees) {
    // The exact tests match only already-normalised values; −90 falls through to sin and cos.
    if (degrees == 0) return {0, 1};
    if (degrees == 90) return {1, 0};
    if (degrees == 180) return {0, -1};
    if (degrees == 270) return {-1, 0};
    const double r = degrees * kRadiansPerDegree;
    return {std::sin(r), std::cos(r)};
}

// Corners are turned about (0.5, 0.5). e.g. at 90° a corner maps to (1 − y, x), so {0, 0, 2, 1}
// becomes {0, 0, 1, 2}.
RealBox turnBox(const RealBox& box, double degrees) {
    if (degrees == 0) return box;
    const SinCos sc = angleSinCos(degrees);
    const double xs[2] = {box.x0, box.x1}, ys[2] = {box.y0, box.y1};
    RealBox out{};
    bool first = true;
    for (double x : xs)
        for (double y : ys) {
            const double tx = (x - 0.5) * sc.cosine - (y - 0.5) * sc.sine + 0.5;
            const double ty = (x - 0.5) * sc.sine + (y - 0.5) * sc.cosine + 0.5;
            if (first) {
                out = {tx, ty, tx, ty};
                first = false;
                continue;
            }
            out.x0 = std::min(out.x0, tx);
            out.y0 = std::min(out.y0, ty);
            out.x1 = std::max(out.x1, tx);
            out.y1 = std::max(out.y1, ty);
        }
    return out;
}

// Rounding outward makes the integer box cover the whole real box.
gfx::Rect integerBox(const RealBox& box) {
    return {floorCoord(box.x0), floorCoord(box.y0), ceilCoord(box.x1), ceilCoord(box.y1)};
}

std::optional<TransformGeometry> transformGeometry(const TransformInput& in, int32_t w, int32_t h,
                                                   double angle) {
    if (in.base.cx <= 0 || in.base.cy <= 0 || w <= 0 || h <= 0) return std::nullopt;
    // The origin is kept as a fraction of the base size, so it scales with the picture.
    const double rx = static_cast<double>(in.origin.x) / in.base.cx;
    const double ry = static_cast<double>(in.origin.y) / in.base.cy;
    const double cw = in.current.cx, ch = in.current.cy;
    // The current picture, with the origin at (0, 0), is turned by the current angle. Its share
    // along the box gives the origin's pixel on the page inside the present rectangle.
    const RealBox now = turnBox({-cw * rx, -ch * ry, cw - cw * rx, ch - ch * ry}, in.angle);
    const double fx = share(now.x0, now.x1), fy = share(now.y0, now.y1);
    const int64_t px =
        floorCoord(fx * (static_cast<double>(in.rect.right) - in.rect.left) + in.rect.left + 0.5);
    const int64_t py =
        floorCoord(fy * (static_cast<double>(in.rect.bottom) - in.rect.top) + in.rect.top + 0.5);
    const double d = w * rx, e = h * ry;
    // The same is done for the new size and angle, and the box is then shifted so that its origin
    // pixel lands on the page pixel found above.
    const RealBox turned = turnBox({-d, -e, w - d, h - e}, angle);
    gfx::Rect box = integerBox(turned);
    if (box.right <= box.left || box.bottom <= box.top) return std::nullopt;
    const double gx = share(turned.x0, turned.x1), gy = share(turned.y0, turned.y1);
    const int64_t lx =
        floorCoord(gx * (static_cast<double>(box.right) - box.left) + box.left + 0.5);
    const int64_t ly = floorCoord(gy * (static_cast<double>(box.bottom) - box.top) + box.top + 0.5);
    // e.g. base 100×50, origin (50, 25) and rect (10, 20, 110, 70) at 0° give the page point (60,
    // 45). Doubling to 200×100 gives box (−100, −50, 100, 50) with origin pixel (0, 0), which
    // shifts to (−40, −5, 160, 95), with origin (100, 50) in both picture and box.
    box = gfx::offset(box, gfx::clampCoord(px - lx), gfx::clampCoord(py - ly));
    TransformGeometry g;
    g.box = box;
    g.originInPicture = {floorCoord(d + 0.5), floorCoord(e + 0.5)};
    g.originInBox = {gfx::clampCoord(px - box.left), gfx::clampCoord(py - box.top)};
    return g;
}

std::optional<TurnedPicture> rotatePicture(const document::Picture& source,
                                           const document::Picture* sourceMask,
                                           gfx::Point sourceOrigin, int32_t width, int32_t height,
                                           gfx::Point destinationOrigin, double degrees) {
    if (source.empty()) return std::nullopt;
    // A mask of another size is ignored, and the source then counts as fully opaque (255).
    const bool maskUsable = sourceMask != nullptr && !sourceMask->empty() &&
                            sourceMask->width == source.width &&
                            sourceMask->height == source.height;
    TurnedPicture out;
    out.picture = document::Picture::create(width, height);
    // If either picture cannot be made, the result is nothing.
    if (out.picture.empty()) return std::nullopt;
    out.mask = document::Picture::create(width, height);
    if (out.mask.empty()) return std::nullopt;
    const SinCos sc = angleSinCos(degrees);
    const int32_t sw = source.width, sh = source.height;
    for (int32_t y = 0; y < height; ++y) {
        const double v = static_cast<double>(y) - destinationOrigin.y;
        uint8_t* pic = out.picture.at(0, y);
        uint8_t* msk = out.mask.at(0, y);
        for (int32_t x = 0; x < width; ++x, pic += 3, msk += 3) {
            const double u = static_cast<double>(x) - destinationOrigin.x;
            // Destination offsets are turned back by the angle to find the source point.
            const double sx = sourceOrigin.x + u * sc.cosine + v * sc.sine;
            const double sy = sourceOrigin.y - u * sc.sine + v * sc.cosine;
            // Far outside the source: black and transparent (also keeps the integer casts safe).
            if (!(sx > -2 && sy > -2 && sx < sw + 1.0 && sy < sh + 1.0)) continue;
            // Bilinear weights come from the fractional parts, and k sums the weights of the
            // neighbours inside the source.
            const double fi = std::floor(sx), fj = std::floor(sy);
            const int32_t i = static_cast<int32_t>(fi), j = static_cast<int32_t>(fj);
            const double fx = sx - fi, fy = sy - fj;
            const double weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            const int32_t nx[4] = {i, i + 1, i, i + 1}, ny[4] = {j, j, j + 1, j + 1};
            double k = 0;
            for (int n = 0; n < 4; ++n)
                if (nx[n] >= 0 && ny[n] >= 0 && nx[n] < sw && ny[n] < sh) k += weights[n];
            // When no neighbour lies inside the source, the pixel is left as created.
            if (k <= 0) continue;
            double colour[3] = {0, 0, 0}, mask[3] = {0, 0, 0};
            for (int n = 0; n < 4; ++n) {
                if (nx[n] < 0 || ny[n] < 0 || nx[n] >= sw || ny[n] >= sh) continue;
                const double wgt = weights[n] / k;
                const uint8_t* p = source.at(nx[n], ny[n]);
                const uint8_t* m = maskUsable ? sourceMask->at(nx[n], ny[n]) : nullptr;
                for (int c = 0; c < 3; ++c) {
                    colour[c] += wgt * p[c];
                    mask[c] += wgt * (m ? m[c] : 255);
                }
            }
            for (int c = 0; c < 3; ++c) {
                pic[c] = channel(colour[c] + 0.5);
                // Colour was renormalised by k, so edge pixels keep the source colour, while the
                // mask is scaled by k, so coverage fades. At sx −0.5, sy 0 only the right
                // neighbours count, k is 0.5, and an opaque source gives mask 128.
                msk[c] = channel(k * mask[c] + 0.5);
            }
        }
    }
    return out;
}

std::vector<document::Point> transformOutline(const std::vector<document::Point>& path,
                                              gfx::Size pathSize, gfx::Size size,
                                              gfx::Point originInPicture, gfx::Point originInBox,
                                              double degrees) {
    std::vector<document::Point> out;
    // A zero path size would divide by zero, so the outline comes out empty.
    if (pathSize.cx == 0 || pathSize.cy == 0) return out;
    const SinCos sc = angleSinCos(degrees);
    out.reserve(path.size());
    for (const document::Point& p : path) {
        // Each point is scaled from path units to the new size, then taken relative to the origin.
        const double u = static_cast<double>(p.x) * size.cx / pathSize.cx - originInPicture.x;
        const double v = static_cast<double>(p.y) * size.cy / pathSize.cy - originInPicture.y;
        // This is the forward turn, the inverse of the mapping rotatePicture samples with, so the
        // outline lands on the turned picture.
        out.push_back({floorCoord(u * sc.cosine - v * sc.sine + originInBox.x + 0.5),
                       floorCoord(u * sc.sine + v * sc.cosine + originInBox.y + 0.5)});
    }
    return out;
}

bool clipMaskToOutline(document::Picture& mask, gfx::Size box,
                       const std::vector<document::Point>& outline) {
    // The polygon is drawn filled in white, and a non-zero low byte of a surface pixel counts as
    // inside.
    gfx::Surface polygon(box.cx, box.cy, 0);
    if (!polygon.valid()) return false;
    gfx::Canvas canvas(polygon);
    canvas.selectPen(gfx::Pen{gfx::PenStyle::Solid, 1, 0xFFFFFF});
    canvas.selectBrush(gfx::Brush::solid(0xFFFFFF));
    std::vector<gfx::Point> points;
    points.reserve(outline.size());
    for (const document::Point& p : outline) points.push_back({p.x, p.y});
    // With fewer than two points no polygon is drawn.
    if (points.size() >= 2) canvas.polygon(points);
    // A mask of the wrong size is replaced in the same way as a missing one, not clipped.
    if (mask.empty() || mask.width != box.cx || mask.height != box.cy) {
        document::Picture made = document::Picture::create(box.cx, box.cy);
        if (made.empty()) return false;
        for (int32_t y = 0; y < box.cy; ++y)
            for (int32_t x = 0; x < box.cx; ++x)
                if (polygon.row(y)[x] & 0xFF) std::fill_n(made.at(x, y), 3, uint8_t{255});
        mask = std::move(made);
        return true;
    }
    for (int32_t y = 0; y < box.cy; ++y)
        for (int32_t x = 0; x < box.cx; ++x)
            if ((polygon.row(y)[x] & 0xFF) == 0) std::fill_n(mask.at(x, y), 3, uint8_t{0});
    return true;
}

}  // namespace kvr::presentation
