/*
 * Creates surfaces and fills or copies into them through the kernels routines. A requested size
 * that is not positive or too large leaves the surface empty at zero size; copyFrame32 reallocates
 * only when the size differs, then copies row by row, because a frame's stride may exceed its row.
 */
#include "gfx/surface.h"

#include <cstring>

#include "gfx/kernels.h"

namespace kvr::gfx {

Surface::Surface(std::int32_t width, std::int32_t height, Pixel fillValue) {
    if (width <= 0 || height <= 0) return;
    // The pixel count is taken in 64 bits to avoid overflow.
    if (std::int64_t{width} * height > kMaxPixels) return;
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * height, fillValue);
}

void Surface::fill(Pixel p) {
    if (!pixels_.empty()) kernels::fillSpan(pixels_.data(), pixels_.size(), p);
}

bool copyFrame32(const std::uint8_t* data, std::int32_t width, std::int32_t height,
                 std::int64_t stride, Surface& out) {
    const Frame32 frame{data, width, height, stride};
    if (!frame.valid()) return false;
    if (out.width() != width || out.height() != height) out = Surface(width, height);
    if (!out.valid()) return false;
    for (std::int32_t y = 0; y < height; ++y)
        kernels::copySpanOpaque32(out.row(y), frame.row(y), static_cast<std::size_t>(width));
    return true;
}

}  // namespace kvr::gfx
