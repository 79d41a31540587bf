// Effect 0, plasma: four cosine waves summed per pixel, their phases moving per column, per row
// and per frame, shown through one of seven palettes.
#include "presentation/effects/effect_kernels.h"
#include "presentation/effects/palettes.h"

namespace kvr::presentation::effects {

namespace {

// Columns move phases a and b, rows move c and d. Each phase starts at a random value and advances
// every frame.
class Plasma final : public Effect {
public:
    explicit Plasma(RandomSource& random)
        : a_(random.phase()), b_(random.phase()), c_(random.phase()), d_(random.phase()) {}

    void step(EngineState& s, RandomSource&) override {
        const std::array<int, 256>& t = waveTable();
        const std::array<int, 9>& k = s.params.k;
        int c = c_, d = d_;
        for (int y = 0; y < s.frame.height; ++y) {
            uint32_t* row = s.frame.row(y);
            // a and b restart from the frame's phases on each row, so every row begins alike and
            // only c and d tell the rows apart.
            int a = a_, b = b_;
            const int rowWave = t[d] + t[c];
            for (int x = 0; x < s.frame.width; ++x) {
                // Four table entries of 1 … 127 sum to 4 … 508, and halving gives a palette index
                // of 2 … 254.
                row[x] = s.palette.pixel((t[b] + t[a] + rowWave) >> 1);
                // Masking with 255 also wraps negative steps: −1 & 255 is 255.
                a = (a + k[7]) & 255;
                b = (b - k[8]) & 255;
            }
            c = (c + k[5]) & 255;
            d = (d + k[6]) & 255;
        }
        a_ = (a_ + k[3]) & 255;
        b_ = (b_ + k[4]) & 255;
        // d_ follows k[1] and c_ follows k[2], the reverse of their declaration order.
        d_ = (d_ + k[1]) & 255;
        c_ = (c_ + k[2]) & 255;
    }

private:
    int a_, b_, c_, d_;
};

}  // namespace

std::unique_ptr<Effect> makePlasma(EngineState& s, RandomSource& random) {
    const uint32_t c1 = s.params.colour1, c2 = s.params.colour2;
    switch (s.params.variant) {
    case 0: s.palette = hueSweepPalette(); break;
    case 1: s.palette = glowPalette(); break;
    case 2: s.palette = bluePalette(); break;
    case 3: s.palette = greenPalette(); break;
    case 4: s.palette = blendPalette(c1, c2); break;
    case 5: s.palette = dipPalette(c1, c2); break;
    case 6: s.palette = peakPalette(c1, c2); break;
    // With no palette set by this factory, pixels show whatever palette the state already held.
    default: break;  // other variants keep the palette as it is
    }
    return std::make_unique<Plasma>(random);
}

}  // namespace kvr::presentation::effects
