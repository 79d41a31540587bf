// A rectangle in window client coordinates: the areas commands change and the runner repaints.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kvr::script {

struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }

    // Grows to cover `other` too; an empty rectangle adds nothing.
    void unite(const ScreenRect& other) {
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

    ScreenRect inflated(int32_t by) const { return {left - by, top - by, right + by, bottom + by}; }

    bool operator==(const ScreenRect&) const = default;
};

}  // namespace kvr::script
