#include "gfx/surface.h"

#include <cstring>

#include "gfx/kernels.h"

namespace kvr::gfx {

Surface::Surface(std::int32_t width, std::int32_t height, Pixel fillValue) {
    if (width <= 0 || height <= 0) return;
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
    if (data == nullptr || width <= 0 || height <= 0 ||
        static_cast<std::int64_t>(width) * height > Surface::kMaxPixels ||
        stride < static_cast<std::int64_t>(width) * 4)
        return false;
    if (out.width() != width || out.height() != height) out = Surface(width, height);
    if (!out.valid()) return false;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* src =
            data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        Pixel* dst = out.row(y);
        for (std::int32_t x = 0; x < width; ++x) {
            Pixel p;  // through memcpy: the frame's rows need not be aligned for a Pixel
            std::memcpy(&p, src + static_cast<std::size_t>(x) * 4, 4);
            dst[x] = p & 0x00FFFFFFu;
        }
    }
    return true;
}

}  // namespace kvr::gfx
