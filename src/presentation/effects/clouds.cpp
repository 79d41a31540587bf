// Effect 1, clouds: three wrap-around textures made by midpoint displacement, two of them
// drifting, mixed into a colour per pixel.
#include <algorithm>
#include <vector>

#include "presentation/effects/effect_kernels.h"

namespace kvr::presentation::effects {

namespace {

// at() wraps rows and columns with & 255, so row 256 reads row 0 and the textures tile seamlessly.
constexpr int kSide = 256;

int at(int r, int c) { return (r & 255) * kSide + (c & 255); }

int jitter(int v, int j, RandomSource& random) {
    // Adds a random amount from 0 to j, minus j/2, then clamps to 0 … 255. With v 100 and j 20, a
    // unit of 0.5 leaves 100.
    const int out = v + static_cast<int>(random.unit() * j) - j / 2;
    return out < 0 ? 0 : out > 255 ? 255 : out;
}

class Clouds final : public Effect {
public:
    // The three textures use slightly different amounts from k3 and k4, so they differ in
    // roughness.
    Clouds(const std::array<int, 9>& k, RandomSource& random)
        : t1_(kSide * kSide), t2_(kSide * kSide), t3_(kSide * kSide) {
        midpointTexture(t1_.data(), k[3], k[4], random);
        midpointTexture(t2_.data(), k[3], k[4] + 2, random);
        midpointTexture(t3_.data(), k[3] + 1, k[4], random);
    }

    // Every step redraws the whole frame from the textures at the current offsets, then advances
    // the offsets.
    void step(EngineState& s, RandomSource&) override {
        const int variant = s.params.variant;
        const uint32_t c1 = s.params.colour1, c2 = s.params.colour2;
        int from[3], span[3];
        for (int c = 0; c < 3; ++c) {
            from[c] = channelOf(c1, c);
            span[c] = channelOf(c2, c) - from[c];
        }
        for (int y = 0; y < s.frame.height; ++y) {
            uint32_t* row = s.frame.row(y);
            const uint8_t* r1 = t1_.data() + (y & 255) * kSide;
            // t1 stays fixed; t2 is shifted by v_ down and u_ across, and t3 by v_ across, which
            // makes the drift.
            const uint8_t* r2 = t2_.data() + ((y + v_) & 255) * kSide;
            const uint8_t* r3 = t3_.data() + (y & 255) * kSide;
            for (int x = 0; x < s.frame.width; ++x) {
                const int g = r1[x & 255], h = r2[(x + u_) & 255], m = r3[(x + v_) & 255];
                int rgb[3];
                switch (variant) {
                case 1: {
                    const int mean = (g + h + m) / 3;
                    // Scales colour1 by the mean brightness: channel 200 at mean 128 gives 200 ×
                    // 128 / 255 = 100.
                    for (int c = 0; c < 3; ++c) rgb[c] = channelOf(c1, c) * mean / 255;
                    break;
                }
                case 2: {
                    const int mean = (m + h + g) / 3;
                    // Blends from colour1 toward colour2 by the mean; span is negative when
                    // colour2's channel is smaller.
                    for (int c = 0; c < 3; ++c) rgb[c] = from[c] + mean * span[c] / 255;
                    break;
                }
                case 3: {
                    const int by[3] = {m, h, g};
                    // Each channel blends by its own texture, in the order t3, t2, t1.
                    for (int c = 0; c < 3; ++c) rgb[c] = from[c] + by[c] * span[c] / 255;
                    break;
                }
                default:
                    rgb[0] = m;
                    rgb[1] = h;
                    rgb[2] = g;
                    break;
                }
                row[x] = rgbPixel(rgb[0], rgb[1], rgb[2]);
            }
        }
        // The k values are single bytes (0 … 255), so one correction of 256 keeps the offsets in
        // range; & 255 handles the remaining value 256.
        v_ = wrap(v_ + s.params.k[1]);
        u_ = wrap(u_ + s.params.k[2]);
    }

private:
    static int wrap(int v) { return v > 256 ? v - 256 : v < 0 ? v + 256 : v; }

    std::vector<uint8_t> t1_, t2_, t3_;
    int u_ = 255, v_ = 1;
};

}  // namespace

void midpointTexture(uint8_t* t, int p, int q, RandomSource& random) {
    // Starts from zero corners. Each pass halves the square size from 256 to 2, filling each
    // square's centre and its right and bottom edge midpoints.
    std::fill(t, t + kSide * kSide, 0);
    for (int step = 256; step >= 2; step /= 2) {
        const int half = step / 2;
        // The jitter shrinks with the square: with p 2 and q 3, it is 515 at step 256 (clamped
        // heavily) and 7 at step 2.
        const int j = q + p * step;
        for (int r = 0; r < kSide; r += step) {
            for (int c = 0; c < kSide; c += step) {
                const int a = t[at(r, c)], b = t[at(r, c + step)];
                const int d = t[at(r + step, c)], e = t[at(r + step, c + step)];
                t[at(r + half, c + half)] =
                    static_cast<uint8_t>(jitter((a + b + d + e) / 4, j, random));
                t[at(r + half, c + step)] = static_cast<uint8_t>(jitter((b + e) >> 1, j, random));
                t[at(r + step, c + half)] = static_cast<uint8_t>(jitter((d + e) >> 1, j, random));
                // Left and top midpoints are filled only on the first row and column. Elsewhere
                // they are the right or bottom midpoints of a neighbouring square, through the
                // wrap.
                if (r == 0)
                    t[at(r + half, c)] = static_cast<uint8_t>(jitter((a + d) >> 1, j, random));
                if (c == 0)
                    t[at(r, c + half)] = static_cast<uint8_t>(jitter((a + b) >> 1, j, random));
            }
        }
    }
}

std::unique_ptr<Effect> makeClouds(EngineState& s, RandomSource& random) {
    return std::make_unique<Clouds>(s.params.k, random);
}

}  // namespace kvr::presentation::effects
