// The pixel kernels: the only code that touches pixels one by one. Everything above them
// (shapes, regions, text layout, pictures) hands them spans that are already clipped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/geometry.h"

namespace kvr::gfx::kernels {

// Raster operations on a destination pixel with a source (pen, brush or source pixel).
enum class Rop2 : std::uint8_t { CopyPen, Xor, Not, And, Or, Black, White, Nop };

// dst[0..n) = value.
void fillSpan(Pixel* dst, std::size_t n, Pixel value);
// dst[i] = op(dst[i], value).
void ropSpan(Pixel* dst, std::size_t n, Pixel value, Rop2 op);
// memmove semantics (overlapping source and destination allowed).
void copySpan(Pixel* dst, const Pixel* src, std::size_t n);
// dst[i] = the i-th 32-bit pixel of `src` (bytes blue, green, red, then alpha or unused; no
// alignment needed) with the top byte cleared.
void copySpanOpaque32(Pixel* dst, const std::uint8_t* src, std::size_t n);
// Copies pixels of src that differ from key.
void copySpanKeyed(Pixel* dst, const Pixel* src, std::size_t n, Pixel key);
// dst = op(dst, src) per pixel.
void ropCopySpan(Pixel* dst, const Pixel* src, std::size_t n, Rop2 op);
// Nearest-neighbour row: dst[i] = src[(x0 + i*step) >> 16] with 16.16 fixed point positions.
void scaleSpan(Pixel* dst, std::size_t n, const Pixel* src, std::int64_t pos, std::int64_t step);
// 8-bit alpha blend: dst = (src*a + dst*(256-a)) >> 8 with a in 0..256.
void blendSpan(Pixel* dst, const Pixel* src, std::size_t n, unsigned alpha256);
// Writes value where mask is non-zero (aliased glyph coverage).
void maskSpan(Pixel* dst, const std::uint8_t* mask, std::size_t n, Pixel value);

}  // namespace kvr::gfx::kernels
