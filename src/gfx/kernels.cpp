/*
 * Per-span loops over 0x00RRGGBB words: fills, raster operations, copies, a colour-keyed copy,
 * nearest-neighbour row scaling, fixed-alpha blending and mask writes. Each function walks exactly
 * n pixels from dst and does no clipping of its own. Fills and copies with CopyPen go through the
 * C library's wmemset or memmove. The 32-bit opaque copy uses an AVX2 loop when the processor has
 * it and the span holds at least 16 pixels.
 */
#include "gfx/kernels.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kvr::gfx::kernels {

namespace {
// Not would always set the unused top byte, and Xor or Or would pass on a set top byte of an
// operand, so each result is masked. And keeps the byte zero as long as either operand's is.
inline Pixel applyRop(Pixel d, Pixel s, Rop2 op) {
    switch (op) {
    case Rop2::CopyPen: return s;
    case Rop2::Xor: return (d ^ s) & 0xFFFFFF;
    case Rop2::Not: return (~d) & 0xFFFFFF;
    case Rop2::And: return d & s;
    case Rop2::Or: return (d | s) & 0xFFFFFF;
    case Rop2::Black: return 0;
    case Rop2::White: return 0xFFFFFF;
    case Rop2::Nop: return d;
    }
    return s;
}
}  // namespace

void fillSpan(Pixel* dst, std::size_t n, Pixel value) {
    // The C library's wide-character fill is the same 32-bit store loop as memset, vectorised
    // for the processor it runs on.
    static_assert(sizeof(wchar_t) == sizeof(Pixel));
    if (n >= 16) {
        std::wmemset(reinterpret_cast<wchar_t*>(dst), static_cast<wchar_t>(value), n);
        return;
    }
    std::fill_n(dst, n, value);
}

void ropSpan(Pixel* dst, std::size_t n, Pixel value, Rop2 op) {
    // CopyPen is a plain fill, so long spans take the library path of fillSpan.
    if (op == Rop2::CopyPen) return fillSpan(dst, n, value);
    for (std::size_t i = 0; i < n; ++i) dst[i] = applyRop(dst[i], value, op);
}

void copySpan(Pixel* dst, const Pixel* src, std::size_t n) {
    std::memmove(dst, src, n * sizeof(Pixel));
}

namespace {

void copyOpaquePlain(Pixel* dst, const std::uint8_t* src, std::size_t n) {
    // Through memcpy: the source need not be aligned for a Pixel.
    for (std::size_t i = 0; i < n; ++i) {
        Pixel p;
        std::memcpy(&p, src + i * 4, 4);
        dst[i] = p & 0x00FFFFFFu;
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KVR_OPAQUE_AVX2 1
// Four vectors a step, the stores aligned: as fast as the C library's copy of the same bytes.
__attribute__((target("avx2"))) void copyOpaqueAvx2(Pixel* dst, const std::uint8_t* src,
                                                    std::size_t n) {
    // Pixels are copied one at a time until dst is 32-byte aligned for the aligned stores. An
    // address at offset 4 in its 32-byte block gives (32 - 4) / 4 % 8 = 7, and an aligned one
    // gives 8 % 8 = 0. The next line caps head at n for short spans.
    std::size_t head = (32 - (reinterpret_cast<std::uintptr_t>(dst) & 31)) / 4 % 8;
    if (head > n) head = n;
    copyOpaquePlain(dst, src, head);
    dst += head;
    src += head * 4;
    n -= head;
    const __m256i mask = _mm256_set1_epi32(0x00FFFFFF);
    std::size_t i = 0;
    // Each step copies 32 pixels as four 8-pixel vectors. The loads stay unaligned because src
    // carries no alignment.
    for (; i + 32 <= n; i += 32) {
        const auto* s = reinterpret_cast<const __m256i*>(src + i * 4);
        auto* d = reinterpret_cast<__m256i*>(dst + i);
        const __m256i a = _mm256_loadu_si256(s);
        const __m256i b = _mm256_loadu_si256(s + 1);
        const __m256i c = _mm256_loadu_si256(s + 2);
        const __m256i e = _mm256_loadu_si256(s + 3);
        _mm256_store_si256(d, _mm256_and_si256(a, mask));
        _mm256_store_si256(d + 1, _mm256_and_si256(b, mask));
        _mm256_store_si256(d + 2, _mm256_and_si256(c, mask));
        _mm256_store_si256(d + 3, _mm256_and_si256(e, mask));
    }
    for (; i + 8 <= n; i += 8)
        _mm256_store_si256(
            reinterpret_cast<__m256i*>(dst + i),
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4)),
                             mask));
    copyOpaquePlain(dst + i, src + i * 4, n - i);
}
#endif

}  // namespace

void copySpanOpaque32(Pixel* dst, const std::uint8_t* src, std::size_t n) {
#ifdef KVR_OPAQUE_AVX2
    // The processor check runs once and is kept in the static.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && n >= 16) return copyOpaqueAvx2(dst, src, n);
#endif
    copyOpaquePlain(dst, src, n);
}

void copySpanKeyed(Pixel* dst, const Pixel* src, std::size_t n, Pixel key) {
    for (std::size_t i = 0; i < n; ++i) {
        const Pixel s = src[i];
        dst[i] = (s == key) ? dst[i] : s;
    }
}

void ropCopySpan(Pixel* dst, const Pixel* src, std::size_t n, Rop2 op) {
    if (op == Rop2::CopyPen) return copySpan(dst, src, n);
    for (std::size_t i = 0; i < n; ++i) dst[i] = applyRop(dst[i], src[i], op);
}

// Example: pos 0 with step 0x8000 (half a pixel) reads src[0], src[0], src[1], src[1].
void scaleSpan(Pixel* dst, std::size_t n, const Pixel* src, std::int64_t pos, std::int64_t step) {
    for (std::size_t i = 0; i < n; ++i) {
        dst[i] = src[pos >> 16];
        pos += step;
    }
}

void blendSpan(Pixel* dst, const Pixel* src, std::size_t n, unsigned a) {
    const unsigned b = 256 - a;
    for (std::size_t i = 0; i < n; ++i) {
        const Pixel s = src[i];
        const Pixel d = dst[i];
        // Red and blue share one multiply and green has its own. With a + b = 256 each channel sum
        // is at most 0xFF * 256, so nothing carries into the next channel. Example: a = 128 with
        // blue 200 over 100 gives (25600 + 12800) >> 8 = 150.
        const Pixel rb = (((s & 0xFF00FF) * a + (d & 0xFF00FF) * b) >> 8) & 0xFF00FF;
        const Pixel g = (((s & 0x00FF00) * a + (d & 0x00FF00) * b) >> 8) & 0x00FF00;
        dst[i] = rb | g;
    }
}

void maskSpan(Pixel* dst, const std::uint8_t* mask, std::size_t n, Pixel value) {
    for (std::size_t i = 0; i < n; ++i)
        if (mask[i]) dst[i] = value;
}

}  // namespace kvr::gfx::kernels
