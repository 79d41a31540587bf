// Operations on pictures (the image library's 24-bit RGB type) that the player needs:
// drawing into a canvas, reading back, blending, keying, scaling.
#pragma once

#include <cstdint>
#include <optional>

#include "gfx/canvas.h"
#include "gfx/geometry.h"
#include "image/picture.h"

namespace kvr::gfx {

// The buffer as a canvas surface (same size); empty for an absent buffer.
Surface toSurface(const image::Picture& buf);
// The surface's pixels as a buffer.
image::Picture fromSurface(const Surface& s);

// Draws the buffer stretched into the logical rectangle `dst` (StretchDIBits with SRCCOPY:
// nearest pixel; a destination with right < left or bottom < top mirrors). Only the visible
// part is touched. False when the buffer is absent.
bool drawRgbStretched(Canvas& canvas, const image::Picture& buf, const Rect& dst);
// Draws the buffer resized to w x h pixels at logical (x, y), pixel (i, j) of the destination
// taking source pixel (i * width / w, j * height / h): nearest pixel sampled at its top-left
// corner (the backdrop's stretch). False when the buffer is absent or a size is not positive.
bool drawRgbResized(Canvas& canvas, const image::Picture& buf, std::int32_t x, std::int32_t y,
                    std::int32_t w, std::int32_t h);
// Draws the buffer at natural size at logical (x, y), opaque or leaving out the pixels equal
// to `key` (0x00BBGGRR).
bool drawRgb(Canvas& canvas, const image::Picture& buf, std::int32_t x, std::int32_t y,
             std::optional<ColorRef> key = std::nullopt);
// Reads w x h pixels of the canvas at logical (x, y); pixels outside the surface read black.
// Empty when the size is not positive or too large.
image::Picture readRgb(const Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t w,
                       std::int32_t h);

// Blends `picture` over `background` (same size) in place:
// a = opacity (clamped to 0..1), times mask.red / 255 (capped at 1) when a mask is given
// (the mask repeats when smaller than the picture); each channel becomes
// (1 - a) * background + a * picture, truncated. Pixels equal to `key` keep the background.
// False (nothing changed) when the sizes differ or a buffer is absent.
bool blend(image::Picture& background, const image::Picture& picture, double opacity,
           const image::Picture* mask = nullptr, std::optional<ColorRef> key = std::nullopt);

// Blends a shaped picture over `background` with an 8-bit alpha per pixel (from `alpha`, a
// buffer whose `channel` byte 0..2 holds it): 255 copies, 0 keeps, otherwise
// (picture * f + background * (255 - f)) >> 8.
bool blendAlpha(image::Picture& background, const image::Picture& picture,
                const image::Picture& alpha, int channel);

// Bilinear scale to a new size: the source position of a destination pixel is its position
// times source size / destination size, clamped to the last source pixel; the two
// neighbouring rows and columns are interpolated. Nothing when the target size is not
// positive, too large, or the source is absent.
std::optional<image::Picture> scaleBilinear(const image::Picture& src, std::int32_t width,
                                            std::int32_t height);

// A copy of the w x h part at (x, y) of a buffer (clipped; black outside).
image::Picture crop(const image::Picture& src, std::int32_t x, std::int32_t y, std::int32_t w,
                    std::int32_t h);

}  // namespace kvr::gfx
