#include "gfx/kernels.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace kvr::gfx::kernels {

namespace {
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
    if (op == Rop2::CopyPen) return fillSpan(dst, n, value);
    for (std::size_t i = 0; i < n; ++i) dst[i] = applyRop(dst[i], value, op);
}

void copySpan(Pixel* dst, const Pixel* src, std::size_t n) {
    std::memmove(dst, src, n * sizeof(Pixel));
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
