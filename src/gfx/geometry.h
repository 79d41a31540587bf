// Basic geometry of the canvas: points, rectangles and colours.
//
// Rectangles follow the Windows convention: (left, top) is inside, (right, bottom) is outside.
// Public coordinates are 32-bit like the drawing interface they mirror; everything that adds or
// multiplies them works in 64 bits, so that coordinates near +-2^31 never overflow.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kvr::gfx {

// A colour as the documents and scripts store it: 0x00BBGGRR.
using ColorRef = std::uint32_t;

constexpr ColorRef rgb(unsigned r, unsigned g, unsigned b) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr unsigned redOf(ColorRef c) { return c & 0xFF; }
constexpr unsigned greenOf(ColorRef c) { return (c >> 8) & 0xFF; }
constexpr unsigned blueOf(ColorRef c) { return (c >> 16) & 0xFF; }

// A canvas pixel: 0x00RRGGBB in a 32-bit word (bytes blue, green, red, unused in memory,
// the layout of a 32-bit top-down device-independent bitmap). The top byte is always 0.
using Pixel = std::uint32_t;

constexpr Pixel toPixel(ColorRef c) { return (redOf(c) << 16) | (greenOf(c) << 8) | blueOf(c); }
constexpr ColorRef toColorRef(Pixel p) { return rgb((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int64_t width() const { return std::int64_t{right} - left; }
    std::int64_t height() const { return std::int64_t{bottom} - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(std::int32_t x, std::int32_t y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Clamps a 64-bit value into the 32-bit coordinate range.
constexpr std::int32_t clampCoord(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Rectangle with corners swapped where needed so that left <= right and top <= bottom.
inline Rect normalized(Rect r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// Intersection; an empty result is returned as all zeroes.
inline Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.empty()) return {};
    return r;
}

// Smallest rectangle holding both; an empty input is ignored.
inline Rect unite(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Moves a rectangle, saturating at the coordinate range.
inline Rect offset(const Rect& r, std::int64_t dx, std::int64_t dy) {
    return {clampCoord(r.left + dx), clampCoord(r.top + dy), clampCoord(r.right + dx),
            clampCoord(r.bottom + dy)};
}

// Grows (positive) or shrinks (negative) a rectangle on every side, saturating.
inline Rect inflate(const Rect& r, std::int64_t dx, std::int64_t dy) {
    return {clampCoord(r.left - dx), clampCoord(r.top - dy), clampCoord(r.right + dx),
            clampCoord(r.bottom + dy)};
}

}  // namespace kvr::gfx
