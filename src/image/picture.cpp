/*
 * Builds pictures: create allocates a zeroed RGB buffer within kMaxBytes, and fromXrgb fills one
 * from 32-bit pixels row by row, stepping through the source by its stride.
 */
#include "image/picture.h"

namespace kvr::image {

Picture Picture::create(std::int32_t width, std::int32_t height) {
    Picture p;
    if (width <= 0 || height <= 0) return p;
    // For height 5000 the bound is 75,000,000 / 3 / 5000 = 5000, so width 5000 is accepted and
    // 5001 is refused.
    if (std::int64_t{width} > kMaxBytes / 3 / height) return p;  // checked by division: no overflow
    p.width = width;
    p.height = height;
    p.rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    return p;
}

Picture fromXrgb(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                 std::size_t stride) {
    // A stride below the width would make source rows overlap. A width of zero or below is
    // compared as 0 here and is then refused by create.
    if (!pixels || stride < static_cast<std::size_t>(width > 0 ? width : 0)) return {};
    Picture p = Picture::create(width, height);
    if (p.empty()) return p;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint32_t* src = pixels + static_cast<std::size_t>(y) * stride;
        std::uint8_t* d = p.at(0, y);
        for (std::int32_t x = 0; x < width; ++x, d += 3) {
            d[0] = static_cast<std::uint8_t>(src[x] >> 16);
            d[1] = static_cast<std::uint8_t>(src[x] >> 8);
            d[2] = static_cast<std::uint8_t>(src[x]);
        }
    }
    return p;
}

}  // namespace kvr::image
