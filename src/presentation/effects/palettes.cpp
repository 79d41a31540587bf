// The palettes, entry by entry (t = n / 255).
#include "presentation/effects/palettes.h"

#include <cmath>

namespace kvr::presentation::effects {

// If unit() returns 1.0, the product 256 is clamped to 255. Any value below 0 is clamped to 0, so
// the result always indexes a 256-entry table.
int RandomSource::phase() {
    const int p = static_cast<int>(unit() * 256.0);
    return p < 0 ? 0 : p > 255 ? 255 : p;
}

// Unpacks bytes from low to high: k[1 … 3] from colour3, k[4 … 6] from overMode, and k[7], k[8]
// from the two low bytes of clickMode. k[0] stays 0. For example, colour3 0x030201 gives k[1] = 1,
// k[2] = 2, k[3] = 3.
std::array<int, 9> speedsFrom(uint32_t colour3, uint32_t overMode, uint32_t clickMode) {
    std::array<int, 9> k{};
    for (int i = 0; i < 3; ++i) {
        k[1 + i] = static_cast<int>((colour3 >> (8 * i)) & 0xFF);
        k[4 + i] = static_cast<int>((overMode >> (8 * i)) & 0xFF);
    }
    k[7] = static_cast<int>(clickMode & 0xFF);
    k[8] = static_cast<int>((clickMode >> 8) & 0xFF);
    return k;
}

// Built once, on the first call. The entries are 64 + trunc(63·cos), within 1 … 127, so four of
// them sum to at most 508. Plasma halves that sum to get a palette index of at most 254.
const std::array<int, 256>& waveTable() {
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        for (int n = 0; n < 256; ++n)
            t[n] = static_cast<int>(std::cos(n * 0.02454369260617026) * 63.0) + 64;
        return t;
    }();
    return table;
}

namespace {

// t is shifted by only one whole unit, so it must lie within −1 … 2 to land in 0 … 1.
double hueChannel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// e(x) = exp(−|x|⁴)
double bell(double x) { return std::exp(-std::pow(std::fabs(x), 4.0)); }

// Only the low 8 bits of v × 255 survive, so values above 1 wrap around. For example, 1.2 gives
// 306 and then 50.
int truncByte(double v) { return static_cast<int>(v * 255.0) & 0xFF; }

}  // namespace

void hslToRgb(double h, double s, double l, int out[3]) {
    double r = l, g = l, b = l;
    if (s != 0) {
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        r = hueChannel(p, q, h + 1.0 / 3);
        g = hueChannel(p, q, h);
        b = hueChannel(p, q, h - 1.0 / 3);
    }
    out[0] = static_cast<int>(r * 255.0);
    out[1] = static_cast<int>(g * 255.0);
    out[2] = static_cast<int>(b * 255.0);
}

// The hue falls from 5/6 at entry 0 to 0 at entry 255. Blue is passed first and red last, so entry
// 255 stores the red hue as (0, 0, 255).
Palette hueSweepPalette() {
    Palette p;
    for (int n = 0; n < 256; ++n) {
        int rgb[3];
        hslToRgb((1.0 - n / 255.0) * 5.0 / 6.0, 1.0, 0.5, rgb);
        p.set(n, rgb[2], rgb[1], rgb[0]);
    }
    return p;
}

Palette glowPalette() {
    Palette pal;
    for (int n = 0; n < 256; ++n) {
        const double t = n / 255.0;
        double p = bell((t - 0.8) * 10.0 / 3.0);
        double q = bell((t - 0.5) * 10.0 / 3.0);
        double u = bell((t - 0.2) * 10.0 / 3.0);
        // Below 0.2 the low curve is twice as narrow on its left side.
        if (t < 0.2) u = bell((0.2 - t) * 20.0 / 3.0);
        // Above 0.8, one more curve is added to the first and third channels, which truncByte can
        // wrap past 255. Above 0.9, the middle channel is held at full.
        if (t > 0.8) {
            const double w = std::exp(-std::pow(std::fabs((1.0 - t) * 9.523809523809524), 3.0));
            q += w;
            u += w;
            if (t > 0.9) p = 1.0;
        }
        pal.set(n, truncByte(q), truncByte(p), truncByte(u));
    }
    return pal;
}

namespace {

// Lightness runs from n/255, so entry 0 is black and entry 255 is white whatever the hue.
Palette lightnessRamp(double hue) {
    Palette p;
    for (int n = 0; n < 256; ++n) {
        int rgb[3];
        hslToRgb(hue, 2.0 / 3.0, n / 255.0, rgb);
        p.set(n, rgb[0], rgb[1], rgb[2]);
    }
    return p;
}

}  // namespace

Palette bluePalette() { return lightnessRamp(2.0 / 3.0); }
Palette greenPalette() { return lightnessRamp(1.0 / 3.0); }

// Entry n holds c1 + n·(c2 − c1)/255 per channel, built by repeated addition and truncated to int.
Palette blendPalette(uint32_t c1, uint32_t c2) {
    Palette p;
    double value[3], stepBy[3];
    for (int c = 0; c < 3; ++c) {
        value[c] = channelOf(c1, c);
        stepBy[c] = (channelOf(c2, c) - channelOf(c1, c)) / 255.0;
    }
    for (int n = 0; n < 256; ++n) {
        p.set(n, static_cast<int>(value[0]), static_cast<int>(value[1]),
              static_cast<int>(value[2]));
        for (int c = 0; c < 3; ++c) value[c] += stepBy[c];
    }
    return p;
}

// Integer steps: entry 0 is c1, entry 128 is black, and entry 255 is c2 × 127/128. For example, a
// channel of 200 gives 198 at entry 255.
Palette dipPalette(uint32_t c1, uint32_t c2) {
    Palette p;
    for (int n = 0; n < 256; ++n) {
        int rgb[3];
        for (int c = 0; c < 3; ++c)
            rgb[c] =
                n < 128 ? channelOf(c1, c) * (128 - n) / 128 : channelOf(c2, c) * (n - 128) / 128;
        p.set(n, rgb[0], rgb[1], rgb[2]);
    }
    return p;
}

// Entry 127 is c1 × 127/128, entry 128 jumps to the full c2, and entry 255 is c2/128. For example,
// a channel of 128 gives 1 at entry 255.
Palette peakPalette(uint32_t c1, uint32_t c2) {
    Palette p;
    for (int n = 0; n < 256; ++n) {
        int rgb[3];
        for (int c = 0; c < 3; ++c)
            rgb[c] = n < 128 ? channelOf(c1, c) * n / 128 : channelOf(c2, c) * (256 - n) / 128;
        p.set(n, rgb[0], rgb[1], rgb[2]);
    }
    return p;
}

// Three ramps of 85 steps, ×3 each. Red climbs over 0 … 84 (up to 252), green over 85 … 169, and
// blue over 170 … 255, reaching 255 at the last entry.
Palette flamePalette() {
    Palette p;
    for (int n = 0; n < 256; ++n) {
        const int r = n < 85 ? 3 * n : 255;
        const int g = n < 85 ? 0 : n < 170 ? 3 * (n - 85) : 255;
        const int b = n < 170 ? 0 : 3 * (n - 170);
        p.set(n, r, g, b);
    }
    return p;
}

// Each loop overwrites entries set by the loops before it. Entries from 128 up keep the white of
// the first loop.
Palette coldFlamePalette() {
    Palette p;
    for (int n = 0; n < 256; ++n) p.set(n, 255, 255, 255);
    for (int n = 0; n <= 32; ++n) p.set(n, 0, 0, 0);
    for (int i = 0; i < 16; ++i) p.set(32 + i, 2 * i, 2 * i, 4 * i);
    for (int i = 0; i < 16; ++i) p.set(48 + i, 6 * i + 32, 3 * i + 32, i + 64);
    for (int i = 0; i < 32; ++i) p.set(64 + i, 127 * i / 32 - 128, 4 * (i + 20), 3 * i + 80);
    for (int i = 0; i < 32; ++i) p.set(96 + i, 255, 47 * i / 32 - 48, 79 * i / 32 - 80);
    return p;
}

}  // namespace kvr::presentation::effects
