// A rectangle as documents store it, windows report it and commands mark areas to repaint: left,
// top, right and bottom edges in 32-bit coordinates, right and bottom excluded. Drawing uses
// gfx::Rect, which adds the overflow-safe geometry.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kvr::base {

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }

    // Grows to cover `other` too; an empty rectangle adds nothing.
    void unite(const Rect& other) {
        if (other.empty()) return;
        if (empty()) {
            *this = other;
            return;
        }
        left = std::min(left, other.left);
        top = std::min(top, other.top);
        right = std::max(right, other.right);
        bottom = std::max(bottom, other.bottom);
    }

    Rect inflated(int32_t by) const { return {left - by, top - by, right + by, bottom + by}; }

    bool operator==(const Rect&) const = default;
};

}  // namespace kvr::base
