// The picture window (see picture_window.h).
#include "presentation/picture_window.h"

#include <algorithm>
#include <cstring>

namespace kvr::presentation {

// Packs three bytes per pixel of picture.rgb, rows unpadded, into one pixel with the first byte in
// bits 16–23 and the third in bits 0–7. Without centre the previous origin, at first (0, 0), is
// kept; centred, 200 × 100 over 800 × 600 lands at (300, 250).
bool PictureWindow::show(const document::Picture& picture, bool centre, gfx::Size parent) {
    if (picture.empty()) return false;
    gfx::Surface surface(picture.width, picture.height);
    if (!surface.valid()) return false;
    const uint8_t* src = picture.rgb.data();
    gfx::Pixel* dst = surface.data();
    for (size_t i = 0, n = static_cast<size_t>(picture.width) * picture.height; i < n;
         ++i, src += 3)
        dst[i] = (gfx::Pixel{src[0]} << 16) | (gfx::Pixel{src[1]} << 8) | src[2];
    surface_ = std::move(surface);
    if (centre)
        origin_ = {static_cast<int32_t>((int64_t{parent.cx} - picture.width) / 2),
                   static_cast<int32_t>((int64_t{parent.cy} - picture.height) / 2)};
    shown_ = true;
    return true;
}

// Empty until shown; the far edges are clamped to coordinates.
gfx::Rect PictureWindow::rect() const {
    if (!shown_) return {};
    return {origin_.x, origin_.y, gfx::clampCoord(int64_t{origin_.x} + surface_.width()),
            gfx::clampCoord(int64_t{origin_.y} + surface_.height())};
}

// Copies only the overlap of the window and the frame, row by row: at origin (−10, 5) copying
// starts at frame column 0 from window column 10.
void PictureWindow::composite(gfx::Surface& frame) const {
    if (!shown_ || !surface_.valid()) return;
    const int64_t x0 = std::max<int64_t>(0, origin_.x), y0 = std::max<int64_t>(0, origin_.y);
    const int64_t x1 = std::min<int64_t>(frame.width(), int64_t{origin_.x} + surface_.width());
    const int64_t y1 = std::min<int64_t>(frame.height(), int64_t{origin_.y} + surface_.height());
    if (x1 <= x0 || y1 <= y0) return;
    for (int64_t y = y0; y < y1; ++y)
        std::memcpy(frame.row(static_cast<int32_t>(y)) + x0,
                    surface_.row(static_cast<int32_t>(y - origin_.y)) + (x0 - origin_.x),
                    static_cast<size_t>(x1 - x0) * sizeof(gfx::Pixel));
}

}  // namespace kvr::presentation
