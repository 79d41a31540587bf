#include "gfx/surface.h"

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

}  // namespace kvr::gfx
