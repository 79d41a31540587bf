// A decoded picture: 24-bit pixels, three bytes each (red, green, blue), rows top to bottom,
// no padding between rows. Present only when both sizes are nonzero and the bytes are there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvr::document {

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3 bytes when present

    bool empty() const {
        return width <= 0 || height <= 0 ||
               rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    }
    bool operator==(const Picture&) const = default;
};

// The largest pixel buffer (and stored block) a document may carry: 75,000,000 bytes.
inline constexpr uint64_t kMaxPictureBytes = 75'000'000;

}  // namespace kvr::document
