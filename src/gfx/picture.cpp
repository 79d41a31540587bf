/*
 * Moves pixels between 24-bit RGB pictures (bytes red, green, blue) and the canvas's 0x00RRGGBB
 * surface, and edits pictures in place. The drawing functions turn logical coordinates into device
 * ones by subtracting the canvas window origin in 64 bits and clamp the device rectangle.
 * forVisible then walks that rectangle row by row through each rectangle of the canvas's effective
 * clip, so only visible pixels are written. Reading back ignores the clip and intersects only with
 * the surface bounds. Blending, scaling and cropping work from picture to picture without a
 * canvas.
 */
#include "gfx/picture.h"

#include <algorithm>
#include <cmath>

namespace kvr::gfx {

Surface toSurface(const image::Picture& buf) {
    if (buf.empty()) return {};
    Surface s(buf.width, buf.height);
    // A surface that fails to become valid is returned as it is, so callers must test valid().
    if (!s.valid()) return s;
    for (std::int32_t y = 0; y < buf.height; ++y) {
        const std::uint8_t* p = buf.at(0, y);
        Pixel* d = s.row(y);
        for (std::int32_t x = 0; x < buf.width; ++x, p += 3)
            d[x] = (Pixel{p[0]} << 16) | (Pixel{p[1]} << 8) | p[2];
    }
    return s;
}

image::Picture fromSurface(const Surface& s) {
    if (!s.valid()) return {};
    return image::fromXrgb(s.data(), s.width(), s.height(), static_cast<std::size_t>(s.width()));
}

namespace {

inline Pixel pixelOf(const std::uint8_t* p) {
    return (Pixel{p[0]} << 16) | (Pixel{p[1]} << 8) | p[2];
}

// Calls f(deviceY, x0, x1) for each visible span of the device rectangle.
template <class F>
void forVisible(const Canvas& c, const Rect& dev, F&& f) {
    for (const Rect& clip : c.effectiveClip().rects()) {
        // An empty intersection comes back as all zeroes and yields no rows.
        const Rect part = intersect(clip, dev);
        for (std::int32_t y = part.top; y < part.bottom; ++y) f(y, part.left, part.right);
    }
}

}  // namespace

bool drawRgbStretched(Canvas& canvas, const image::Picture& buf, const Rect& dstLogical) {
    if (buf.empty()) return false;
    const Point o = canvas.windowOrigin();
    std::int64_t x0 = std::int64_t{dstLogical.left} - o.x, y0 = std::int64_t{dstLogical.top} - o.y;
    std::int64_t w = dstLogical.width(), h = dstLogical.height();
    bool mirrorX = false, mirrorY = false;
    // A negative extent mirrors: the edge moves by the extent and the extent turns positive. For
    // example, left 10 with width -4 gives a span from 6 to 10 that is sampled right to left.
    if (w < 0) {
        x0 += w;
        w = -w;
        mirrorX = true;
    }
    if (h < 0) {
        y0 += h;
        h = -h;
        mirrorY = true;
    }
    // A zero-sized destination draws nothing but still returns true. Only an absent buffer is a
    // failure.
    if (w == 0 || h == 0) return true;
    const Rect dev{clampCoord(x0), clampCoord(y0), clampCoord(x0 + w), clampCoord(y0 + h)};
    Surface& s = canvas.surface();
    forVisible(canvas, dev, [&](std::int32_t y, std::int32_t a, std::int32_t b) {
        // Sampling happens at the centre of each destination pixel, index = (2 * offset + 1) *
        // size / (2 * extent). Drawing a 4-pixel source into 2 pixels reads rows or columns 1 * 4
        // / 4 = 1 and 3 * 4 / 4 = 3. The product is taken in 128 bits because extents near 2^32
        // times a large picture size can exceed 64 bits.
        std::int64_t sy = static_cast<std::int64_t>(
            (static_cast<__int128>(2 * (y - y0) + 1) * buf.height) / (2 * h));
        // Mirroring flips the index after sampling, so offset 0 takes the last source row.
        if (mirrorY) sy = buf.height - 1 - sy;
        Pixel* d = s.row(y);
        for (std::int32_t x = a; x < b; ++x) {
            std::int64_t sx = static_cast<std::int64_t>(
                (static_cast<__int128>(2 * (x - x0) + 1) * buf.width) / (2 * w));
            if (mirrorX) sx = buf.width - 1 - sx;
            d[x] = pixelOf(buf.at(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy)));
        }
    });
    return true;
}

bool drawRgbResized(Canvas& canvas, const image::Picture& buf, std::int32_t x, std::int32_t y,
                    std::int32_t w, std::int32_t h) {
    // Unlike the stretched draw, a zero or negative size here is a failure and never mirrors.
    if (buf.empty() || w <= 0 || h <= 0) return false;
    const Point o = canvas.windowOrigin();
    const std::int64_t x0 = std::int64_t{x} - o.x, y0 = std::int64_t{y} - o.y;
    const Rect dev{clampCoord(x0), clampCoord(y0), clampCoord(x0 + w), clampCoord(y0 + h)};
    Surface& s = canvas.surface();
    forVisible(canvas, dev, [&](std::int32_t yy, std::int32_t a, std::int32_t b) {
        // Sampling is top-left and done in 64 bits. A 4-pixel source drawn 2 wide reads source
        // columns 0 and 2. Offsets stay within 0..w-1 because the spans lie inside dev.
        const auto sy = static_cast<std::int32_t>((yy - y0) * buf.height / h);
        Pixel* d = s.row(yy);
        for (std::int32_t xx = a; xx < b; ++xx)
            d[xx] = pixelOf(buf.at(static_cast<std::int32_t>((xx - x0) * buf.width / w), sy));
    });
    return true;
}

bool drawRgb(Canvas& canvas, const image::Picture& buf, std::int32_t x, std::int32_t y,
             std::optional<ColorRef> key) {
    if (buf.empty()) return false;
    const Point o = canvas.windowOrigin();
    const std::int64_t x0 = std::int64_t{x} - o.x, y0 = std::int64_t{y} - o.y;
    const Rect dev{clampCoord(x0), clampCoord(y0), clampCoord(x0 + buf.width),
                   clampCoord(y0 + buf.height)};
    Surface& s = canvas.surface();
    // The key is compared in surface pixel form. k is ignored when no key is given.
    const Pixel k = key ? toPixel(*key) : 0;
    forVisible(canvas, dev, [&](std::int32_t yy, std::int32_t a, std::int32_t b) {
        // p starts at the picture column under the span's left edge and advances three bytes per
        // pixel.
        const std::uint8_t* p =
            buf.at(static_cast<std::int32_t>(a - x0), static_cast<std::int32_t>(yy - y0));
        Pixel* d = s.row(yy);
        for (std::int32_t xx = a; xx < b; ++xx, p += 3) {
            const Pixel v = pixelOf(p);
            if (!key || v != k) d[xx] = v;
        }
    });
    return true;
}

image::Picture readRgb(const Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t w,
                       std::int32_t h) {
    image::Picture b = image::Picture::create(w, h);
    if (b.empty()) return b;
    const Point o = canvas.windowOrigin();
    const std::int64_t x0 = std::int64_t{x} - o.x, y0 = std::int64_t{y} - o.y;
    const Surface& s = canvas.surface();
    // The canvas clip region plays no part in reading. Pixels outside the surface are never
    // written and keep what create() gave them.
    const Rect dev = intersect(
        Rect{clampCoord(x0), clampCoord(y0), clampCoord(x0 + w), clampCoord(y0 + h)}, s.bounds());
    for (std::int32_t yy = dev.top; yy < dev.bottom; ++yy) {
        const Pixel* src = s.row(yy);
        std::uint8_t* d =
            b.at(static_cast<std::int32_t>(dev.left - x0), static_cast<std::int32_t>(yy - y0));
        for (std::int32_t xx = dev.left; xx < dev.right; ++xx, d += 3) {
            d[0] = (src[xx] >> 16) & 0xFF;
            d[1] = (src[xx] >> 8) & 0xFF;
            d[2] = src[xx] & 0xFF;
        }
    }
    return b;
}

bool blend(image::Picture& bg, const image::Picture& pic, double opacity,
           const image::Picture* mask, std::optional<ColorRef> key) {
    if (bg.empty() || pic.empty() || bg.width != pic.width || bg.height != pic.height) return false;
    // A mask that holds no pixels is treated as no mask.
    if (mask && mask->empty()) mask = nullptr;
    // Negative opacity also becomes 0 and anything above 1 becomes 1.
    const double o = (opacity >= 0) ? std::min(opacity, 1.0) : 0.0;  // NaN counts as 0
    const std::uint8_t kr = key ? redOf(*key) : 0, kg = key ? greenOf(*key) : 0,
                       kb = key ? blueOf(*key) : 0;
    if (!mask) {
        // Uniform opacity: the result depends only on the two channel values, so it is looked up
        // in a table computed with exactly the per-pixel arithmetic below.
        std::vector<std::uint8_t> table(256 * 256);
        // The table is indexed by background * 256 + picture. Opacity 0.5 with background 100 and
        // picture 201 gives 150.5, which truncates to 150.
        for (int bv = 0; bv < 256; ++bv)
            for (int pv = 0; pv < 256; ++pv)
                table[static_cast<std::size_t>(bv) * 256 + pv] =
                    static_cast<std::uint8_t>((1.0 - o) * bv + o * pv);
        for (std::int32_t y = 0; y < pic.height; ++y) {
            const std::uint8_t* p = pic.at(0, y);
            std::uint8_t* b = bg.at(0, y);
            for (std::int32_t x = 0; x < pic.width; ++x, p += 3, b += 3) {
                // A pixel is keyed only when all three bytes match the key's red, green and blue.
                if (key && p[0] == kr && p[1] == kg && p[2] == kb) continue;
                b[0] = table[b[0] * 256u + p[0]];
                b[1] = table[b[1] * 256u + p[1]];
                b[2] = table[b[2] * 256u + p[2]];
            }
        }
        return true;
    }
    for (std::int32_t y = 0; y < pic.height; ++y) {
        const std::uint8_t* p = pic.at(0, y);
        std::uint8_t* b = bg.at(0, y);
        for (std::int32_t x = 0; x < pic.width; ++x, p += 3, b += 3) {
            if (key && p[0] == kr && p[1] == kg && p[2] == kb) continue;
            double a = o;
            // Only the mask's red byte counts, and the modulo tiles a smaller mask. Opacity 0.8
            // with mask red 128 gives a = 0.8 * 128 / 255, about 0.40.
            a = std::min(1.0, o * mask->at(x % mask->width, y % mask->height)[0] / 255.0);
            for (int c = 0; c < 3; ++c)
                b[c] = static_cast<std::uint8_t>((1.0 - a) * b[c] + a * p[c]);
        }
    }
    return true;
}

bool blendAlpha(image::Picture& bg, const image::Picture& pic, const image::Picture& alpha,
                int channel) {
    if (bg.empty() || pic.empty() || alpha.empty() || channel < 0 || channel > 2) return false;
    if (bg.width != pic.width || bg.height != pic.height || alpha.width != pic.width ||
        alpha.height != pic.height)
        return false;
    for (std::int32_t y = 0; y < pic.height; ++y) {
        const std::uint8_t* p = pic.at(0, y);
        const std::uint8_t* m = alpha.at(0, y);
        std::uint8_t* b = bg.at(0, y);
        for (std::int32_t x = 0; x < pic.width; ++x, p += 3, b += 3, m += 3) {
            const unsigned f = m[channel];
            // Alpha 0 keeps the background and 255 copies exactly. In between, >> 8 divides by
            // 256, so f = 128 with picture 200 over background 100 gives (25600 + 12700) >> 8 =
            // 149.
            if (f == 0) continue;
            for (int c = 0; c < 3; ++c)
                b[c] =
                    f == 255 ? p[c] : static_cast<std::uint8_t>((p[c] * f + b[c] * (255 - f)) >> 8);
        }
    }
    return true;
}

std::optional<image::Picture> scaleBilinear(const image::Picture& src, std::int32_t width,
                                            std::int32_t height) {
    if (src.empty()) return std::nullopt;
    image::Picture out = image::Picture::create(width, height);
    if (out.empty()) return std::nullopt;
    // Column indices and weights are the same for every row, so they are computed once here.
    std::vector<std::int32_t> x0(static_cast<std::size_t>(width)), x1(x0.size());
    std::vector<double> fx(x0.size());
    for (std::int32_t x = 0; x < width; ++x) {
        double sx = static_cast<double>(x) * src.width / width;
        // Clamping holds the last destination columns on the final source column. A 2-pixel source
        // scaled to 4 gives positions 0, 0.5, 1 and 1.5, and the last is clamped to 1 with weight
        // 0.
        sx = std::min(sx, static_cast<double>(src.width - 1));
        const auto i = static_cast<std::int32_t>(sx);
        x0[x] = i;
        // At the right edge x1 equals x0, so the interpolation reads one pixel.
        x1[x] = std::min(i + 1, src.width - 1);
        fx[x] = sx - i;
    }
    for (std::int32_t y = 0; y < height; ++y) {
        double sy = static_cast<double>(y) * src.height / height;
        sy = std::min(sy, static_cast<double>(src.height - 1));
        const auto j = static_cast<std::int32_t>(sy);
        const std::int32_t j1 = std::min(j + 1, src.height - 1);
        const double fy = sy - j;
        std::uint8_t* d = out.at(0, y);
        for (std::int32_t x = 0; x < width; ++x, d += 3) {
            const std::uint8_t* a = src.at(x0[x], j);
            const std::uint8_t* b = src.at(x1[x], j);
            const std::uint8_t* c = src.at(x0[x], j1);
            const std::uint8_t* e = src.at(x1[x], j1);
            for (int k = 0; k < 3; ++k) {
                const double top = a[k] + (b[k] - a[k]) * fx[x];
                const double bot = c[k] + (e[k] - c[k]) * fx[x];
                d[k] =
                    static_cast<std::uint8_t>(std::clamp(top + (bot - top) * fy + 0.5, 0.0, 255.0));
            }
        }
    }
    return out;
}

image::Picture crop(const image::Picture& src, std::int32_t x, std::int32_t y, std::int32_t w,
                    std::int32_t h) {
    image::Picture out = image::Picture::create(w, h);
    if (out.empty() || src.empty()) return out;
    // The requested rectangle in source coordinates is intersected with the picture. An empty
    // overlap is all zeroes, so nothing is copied and the result stays as create() made it.
    const Rect part =
        intersect(Rect{x, y, clampCoord(std::int64_t{x} + w), clampCoord(std::int64_t{y} + h)},
                  Rect{0, 0, src.width, src.height});
    for (std::int32_t yy = part.top; yy < part.bottom; ++yy)
        std::copy_n(src.at(part.left, yy), static_cast<std::size_t>(part.width()) * 3,
                    out.at(part.left - x, yy - y));
    return out;
}

}  // namespace kvr::gfx
