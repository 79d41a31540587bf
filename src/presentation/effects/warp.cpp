// Effect 3, warped picture: each pixel takes the seed pixel that the sum of four moving cosine
// waves points at, so the picture ripples; now and then two of the speeds reverse.
#include "presentation/effects/effect_kernels.h"

namespace kvr::presentation::effects {

namespace {

class Warp final : public Effect {
public:
    explicit Warp(RandomSource& random)
        : a_(random.phase()), b_(random.phase()), c_(random.phase()), d_(random.phase()) {}

    void step(EngineState& s, RandomSource& random) override {
        const std::array<int, 256>& t = waveTable();
        std::array<int, 9>& k = s.params.k;
        const Frame& seed = s.seed;
        const int64_t w = s.frame.width, h = s.frame.height;
        int c = c_, d = d_;
        for (int y = 0; y < s.frame.height; ++y) {
            uint32_t* row = s.frame.row(y);
            const int pq = (t[d] + t[c]) & ~1;
            // The wave tables have 256 entries; rows and columns beyond them wrap around.
            const int rowWave = t[y & 255] - 128;
            int a = a_, b = b_;
            for (int x = 0; x < s.frame.width; ++x) {
                const int n = (((pq + 2 * t[x & 255]) << 7) | t[b]) + t[a] + rowWave;
                const int64_t sy = static_cast<int64_t>(n >> 8) * h / 256;
                const int64_t sx = w * (n & 255) / 256;
                if (n >= 0 && sy < seed.height && sx < seed.width)
                    row[x] = seed.at(static_cast<int>(sx), static_cast<int>(sy));
                a = (a + k[7]) & 255;
                b = (b - k[8]) & 255;
            }
            c = (c + k[5]) & 255;
            d = (d + k[6]) & 255;
        }
        if (random.unit() * 100.0 > 98.0) k[4] = -k[4];
        a_ = (a_ + k[3]) & 255;
        b_ = (b_ + k[4]) & 255;
        if (random.unit() * 100.0 > 98.0) k[2] = -k[2];
        d_ = (d_ + k[2]) & 255;
        c_ = (c_ + k[1]) & 255;
    }

private:
    int a_, b_, c_, d_;
};

}  // namespace

std::unique_ptr<Effect> makeWarp(EngineState&, RandomSource& random) {
    return std::make_unique<Warp>(random);
}

}  // namespace kvr::presentation::effects
