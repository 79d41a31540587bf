// The player's one RGB picture type: 24-bit pixels, three bytes each (red, green, blue), rows
// top to bottom, no padding between rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvr::image {

struct Picture {
    // Largest pixel buffer the player accepts (bytes): the document format's own limit.
    static constexpr std::int64_t kMaxBytes = 75'000'000;

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes when present

    // An all-black picture; empty when a size is not positive or the bytes exceed kMaxBytes.
    static Picture create(std::int32_t width, std::int32_t height);

    // True unless both sizes are positive and the bytes are there.
    bool empty() const {
        return width <= 0 || height <= 0 ||
               rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    }
    const std::uint8_t* at(std::int32_t x, std::int32_t y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)) *
                                3;
    }
    std::uint8_t* at(std::int32_t x, std::int32_t y) {
        return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)) *
                                3;
    }
    // The pixel as 0x00BBGGRR.
    std::uint32_t colorAt(std::int32_t x, std::int32_t y) const {
        const std::uint8_t* p = at(x, y);
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
    }
    bool operator==(const Picture&) const = default;
};

// A picture of 32-bit pixels 0x00RRGGBB, `stride` pixels from one row to the next. Empty when
// the size is not positive, too large, or `pixels` is null.
Picture fromXrgb(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                 std::size_t stride);

}  // namespace kvr::image
