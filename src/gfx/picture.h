// Picture buffers: 24-bit RGB pixels as the documents store them, and the operations the
// player needs on them (drawing into a canvas, reading back, blending, keying, scaling).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/geometry.h"

namespace kvr::gfx {

/// width x height pixels of 3 bytes (red, green, blue), rows top to bottom, no padding.
/// A buffer is present when both sizes are positive and the bytes match them.
struct RgbBuffer {
  /// Largest buffer the player accepts (bytes), the document format's own limit.
  static constexpr std::int64_t kMaxBytes = 75'000'000;

  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;

  /// An all-black buffer; empty when the size is not positive or exceeds kMaxBytes.
  static RgbBuffer create(std::int32_t width, std::int32_t height);
  bool present() const {
    return width > 0 && height > 0 &&
           pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  }
  const std::uint8_t* at(std::int32_t x, std::int32_t y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
  std::uint8_t* at(std::int32_t x, std::int32_t y) {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
  /// The pixel as 0x00BBGGRR.
  ColorRef colorAt(std::int32_t x, std::int32_t y) const {
    const std::uint8_t* p = at(x, y);
    return rgb(p[0], p[1], p[2]);
  }
  friend bool operator==(const RgbBuffer&, const RgbBuffer&) = default;
};

/// The buffer as a canvas surface (same size); empty for an absent buffer.
Surface toSurface(const RgbBuffer& buf);
/// The surface's pixels as a buffer.
RgbBuffer fromSurface(const Surface& s);

/// Draws the buffer stretched into the logical rectangle `dst` (StretchDIBits with SRCCOPY:
/// nearest pixel; a destination with right < left or bottom < top mirrors). Only the visible
/// part is touched. False when the buffer is absent.
bool drawRgbStretched(Canvas& canvas, const RgbBuffer& buf, const Rect& dst);
/// Draws the buffer at natural size at logical (x, y), opaque or leaving out the pixels equal
/// to `key` (0x00BBGGRR).
bool drawRgb(Canvas& canvas, const RgbBuffer& buf, std::int32_t x, std::int32_t y,
             std::optional<ColorRef> key = std::nullopt);
/// Reads w x h pixels of the canvas at logical (x, y); pixels outside the surface read black.
/// Empty when the size is not positive or too large.
RgbBuffer readRgb(const Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t w,
                  std::int32_t h);

/// Blends `picture` over `background` (same size) in place:
/// a = opacity (clamped to 0..1), times mask.red / 255 (capped at 1) when a mask is given
/// (the mask repeats when smaller than the picture); each channel becomes
/// (1 - a) * background + a * picture, truncated. Pixels equal to `key` keep the background.
/// False (nothing changed) when the sizes differ or a buffer is absent.
bool blend(RgbBuffer& background, const RgbBuffer& picture, double opacity,
           const RgbBuffer* mask = nullptr, std::optional<ColorRef> key = std::nullopt);

/// Blends a shaped picture over `background` with an 8-bit alpha per pixel (from `alpha`, a
/// buffer whose `channel` byte 0..2 holds it): 255 copies, 0 keeps, otherwise
/// (picture * f + background * (255 - f)) >> 8.
bool blendAlpha(RgbBuffer& background, const RgbBuffer& picture, const RgbBuffer& alpha,
                int channel);

/// Bilinear scale to a new size: the source position of a destination pixel is its position
/// times source size / destination size, clamped to the last source pixel; the two
/// neighbouring rows and columns are interpolated. Nothing when the target size is not
/// positive, too large, or the source is absent.
std::optional<RgbBuffer> scaleBilinear(const RgbBuffer& src, std::int32_t width,
                                       std::int32_t height);

/// A copy of the w x h part at (x, y) of a buffer (clipped; black outside).
RgbBuffer crop(const RgbBuffer& src, std::int32_t x, std::int32_t y, std::int32_t w,
               std::int32_t h);

}  // namespace kvr::gfx
