// Effect 2, fire: sparks at the bottom of a heat field rise and cool; each frame averages the
// previous field and shows the heat through the palette.
#include <cstring>
#include <vector>

#include "presentation/effects/effect_kernels.h"
#include "presentation/effects/palettes.h"

namespace kvr::presentation::effects {

namespace {

constexpr int kCooling = 2;

class Fire final : public Effect {
public:
    Fire(int w, int h)
        : w_(w),
          h_(h),
          // The field is read as one continuous array: the last cell's right neighbour lies one
          // past the end, so one zero cell follows the rows.
          current_(static_cast<size_t>(w) * (h + 6) + 1, 0),
          previous_(current_.size(), 0) {}

    void step(EngineState& s, RandomSource& random) override {
        const int w = w_, h = h_;
        const std::array<int, 9>& k = s.params.k;
        for (int row = h + 4; row <= h + 5; ++row) {
            const int amount = row == h + 4 ? k[1] : k[2];
            uint8_t* cells = current_.data() + static_cast<size_t>(row) * w;
            for (int x = 0; x < w; ++x)
                cells[x] = amount >= static_cast<int>(random.unit() * 16.0) ? 255 : 0;
        }
        const uint8_t* prev = previous_.data();
        const uint32_t cold = s.palette.pixel(0);
        for (int c = h + 4; c >= 1; --c) {
            int fy = h - c;
            fy = fy < 0 ? 0 : fy > h - 1 ? h - 1 : fy;
            uint32_t* out = s.frame.row(fy);
            const size_t above = static_cast<size_t>(c - 1) * w, here = static_cast<size_t>(c) * w,
                         below = static_cast<size_t>(c + 1) * w;
            uint8_t* dst = current_.data() + above;
            for (int x = 1; x < w; ++x) {
                int v = (prev[above + x] + prev[here + x - 1] + prev[here + x + 1] +
                         prev[below + x - 1] + prev[below + x + 1]) /
                        5;
                if (v > kCooling) v -= kCooling;
                dst[x] = static_cast<uint8_t>(v);
                out[x] = s.palette.pixel(v);
            }
            out[0] = cold;
            out[w - 1] = cold;
        }
        std::memcpy(previous_.data(), current_.data(), current_.size());
    }

private:
    int w_, h_;
    std::vector<uint8_t> current_, previous_;
};

}  // namespace

std::unique_ptr<Effect> makeFire(EngineState& s) {
    switch (s.params.variant) {
    case 0: s.palette = flamePalette(); break;
    case 1: s.palette = blendPalette(s.params.colour1, s.params.colour2); break;
    default: s.palette = coldFlamePalette(); break;
    }
    return std::make_unique<Fire>(s.frame.width, s.frame.height);
}

}  // namespace kvr::presentation::effects
