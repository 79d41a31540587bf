// Effect 6, rotating zoom: the seed picture, tiled, turns and zooms in and out with one phase
// that goes round once every 256 frames.
#include <cmath>

#include "presentation/effects/effect_kernels.h"

namespace kvr::presentation::effects {

namespace {

class RotatingZoom final : public Effect {
public:
    // Both tables hold 128 + 127·cos or sin, within 1 … 255.
    RotatingZoom() {
        for (int n = 0; n < 256; ++n) {
            cos_[n] = static_cast<int>(std::cos(n * 0.02454369260617026) * 127.0 + 128.0);
            sin_[n] = static_cast<int>(std::sin(n * 0.02454369260617026) * 127.0 + 128.0);
        }
    }

    void step(EngineState& s, RandomSource&) override {
        const Frame& seed = s.seed;
        const int64_t sw = seed.width, sh = seed.height;
        const int64_t sn = sin_[phase_], cs = cos_[phase_];
        // The sine value sn is itself used as a second table index. z = cs + cos_[sn] (2 … 510)
        // scales the picture, and m turns it.
        const int64_t m = sin_[sn], z = cs + cos_[sn];
        // ox and oy lie within −254 … 254.
        const int64_t ox = 2 * cs - 256, oy = 2 * sn - 256;
        const int w = s.frame.width, h = s.frame.height;
        for (int y = 0; y < h; ++y) {
            uint32_t* out = s.frame.row(y);
            const int64_t dy = y - h / 2;
            for (int x = 0; x < w; ++x) {
                const int64_t dx = x - w / 2;
                // Dividing by the seed size scales the offsets, and % keeps its sign in C++.
                // Negative results are moved up by one size, so the picture tiles: −3 with sw =
                // 320 becomes 317.
                int64_t col = (ox + (z * dx - m * dy) / sw) % sw;
                int64_t row = (oy + (z * dy + m * dx) / sh) % sh;
                if (col < 0) col += sw;
                if (row < 0) row += sh;
                out[x] = seed.at(static_cast<int>(col), static_cast<int>(row));
            }
        }
        // After 255 the phase returns to 0, so the motion repeats every 256 frames.
        phase_ = phase_ + 1 >= 256 ? 0 : phase_ + 1;
    }

private:
    std::array<int, 256> cos_{}, sin_{};
    int phase_ = 0;
};

}  // namespace

std::unique_ptr<Effect> makeRotatingZoom(EngineState&) { return std::make_unique<RotatingZoom>(); }

}  // namespace kvr::presentation::effects
