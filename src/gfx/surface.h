// A 32-bit pixel surface: the memory the canvas draws into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/geometry.h"

namespace kvr::gfx {

// Owns width x height pixels, rows top to bottom, no padding (stride == width).
// Creation refuses sizes whose pixel count exceeds kMaxPixels; such a surface stays empty.
class Surface {
public:
    static constexpr std::int64_t kMaxPixels = 64LL * 1024 * 1024;

    Surface() = default;
    Surface(std::int32_t width, std::int32_t height, Pixel fill = 0);

    // True when the surface has pixels.
    bool valid() const { return !pixels_.empty(); }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    Rect bounds() const { return {0, 0, width_, height_}; }

    Pixel* row(std::int32_t y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const Pixel* row(std::int32_t y) const {
        return pixels_.data() + static_cast<std::size_t>(y) * width_;
    }
    Pixel* data() { return pixels_.data(); }
    const Pixel* data() const { return pixels_.data(); }

    // Pixel at (x, y), or 0 outside the surface.
    Pixel at(std::int32_t x, std::int32_t y) const {
        return (x >= 0 && y >= 0 && x < width_ && y < height_) ? row(y)[x] : 0;
    }
    // Same as at() but as a 0x00BBGGRR colour.
    ColorRef colorAt(std::int32_t x, std::int32_t y) const { return toColorRef(at(x, y)); }
    void set(std::int32_t x, std::int32_t y, Pixel p) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) row(y)[x] = p;
    }
    void fill(Pixel p);

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<Pixel> pixels_;
};

// A frame of 32-bit pixels that lives in someone else's memory (a renderer's shared buffer), in
// memory order blue, green, red, then alpha or unused: the layout of ARGB8888 and XRGB8888.
// `stride` is the bytes from one row to the next. Borrowed: valid only while its owner keeps it.
struct Frame32 {
    const std::uint8_t* data = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t stride = 0;

    // Pixels there, rows at least as long as the width, and no larger than a surface may be.
    bool valid() const {
        return data != nullptr && width > 0 && height > 0 &&
               static_cast<std::int64_t>(width) * height <= Surface::kMaxPixels &&
               stride >= static_cast<std::int64_t>(width) * 4;
    }
    const std::uint8_t* row(std::int32_t y) const {
        return data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    }
};

// Copies a frame of 32-bit pixels in memory order blue, green, red, then alpha or unused (the
// layout of ARGB8888 and XRGB8888 frames that other renderers hand over) into `out`, resized to
// the frame, with the top byte cleared. `stride` is the bytes from one row to the next. False,
// leaving `out` alone, when the frame is empty, too large or its stride is shorter than a row.
bool copyFrame32(const std::uint8_t* data, std::int32_t width, std::int32_t height,
                 std::int64_t stride, Surface& out);

}  // namespace kvr::gfx
