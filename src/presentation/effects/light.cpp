// Effect 5, moving light: the seed picture, embossed by a height map made from its blue
// channel, lit by a round light that circles over it.
#include <cmath>
#include <vector>

#include "presentation/effects/effect_kernels.h"

namespace kvr::presentation::effects {

namespace {

// Each frame lights every pixel of the seed picture from a 256 × 256 spot table. The table index
// is the pixel's height slope plus its offset from the moving light's place on the screen.
class Light final : public Effect {
public:
    explicit Light(const EngineState& s) : w_(s.frame.width), h_(s.frame.height) {
        // Reads `s.seed.pixels` as `w_ * h_` entries, so the seed must hold at least as many
        // pixels as the frame. Keeping only the low byte and shifting it right by 2 gives heights
        // 0 … 63, so a slope between two neighbours lies within −63 … 63.
        heights_.resize(static_cast<size_t>(w_) * h_);
        for (size_t i = 0; i < heights_.size(); ++i)
            heights_[i] = static_cast<uint8_t>((s.seed.pixels[i] & 0xFF) >> 2);
        // Spot table: 255 × (1 − distance from (128, 128) / 128), and 0 outside that circle. For
        // example, (128, 128) gives 255, (192, 128) gives 127, and any entry with u or v equal to
        // 0 gives 0.
        light_.resize(256 * 256);
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u) {
                const double du = (u - 128) / 128.0, dv = (v - 128) / 128.0;
                const double l = 1.0 - std::sqrt(du * du + dv * dv);
                light_[static_cast<size_t>(v) * 256 + u] =
                    static_cast<uint8_t>(l > 0 ? static_cast<int>(255.0 * l) : 0);
            }
        // Light path: 128 + 127·cos, so the values stay within 1 … 255.
        for (int n = 0; n < 256; ++n)
            wave_[n] = static_cast<int>(std::cos(n * 0.02454369260617026) * 127.0 + 128.0);
    }

    void step(EngineState& s, RandomSource&) override {
        const int w = w_, h = h_;
        const int lightX = wave_[a_], lightY = wave_[b_];
        for (int y = 0; y < h; ++y) {
            const uint8_t* d = heights_.data() + static_cast<size_t>(y) * w;
            const uint8_t* down = y > 0 ? d - w : d;
            const uint8_t* up = y < h - 1 ? d + w : d;
            const uint32_t* src = s.seed.row(y);
            uint32_t* out = s.frame.row(y);
            // Light place on the screen when the surface is flat: u = 128 where x = lightX + w/2 −
            // 129. With lightX = 128 and w = 320, that is x = 159, just left of the centre.
            const int vBase = lightY + h / 2 - y - 1;
            for (int x = 0; x < w; ++x) {
                const int right = x < w - 1 ? d[x + 1] : d[x];
                const int left = x > 0 ? d[x - 1] : d[x];
                int u = right - left + lightX + w / 2 - x - 1;
                int v = up[x] - down[x] + vBase;
                // An out-of-range index becomes 0, and every table entry with u or v equal to 0 is
                // 0. Pixels too far from the light therefore go black.
                if (u < 0 || u > 255) u = 0;
                if (v < 0 || v > 255) v = 0;
                const uint32_t l = light_[static_cast<size_t>(v) * 256 + u];
                const uint32_t p = src[x];
                // Each channel is scaled by l/256, so even l = 255 darkens slightly. The top byte
                // of the result is always 0.
                out[x] = ((((p >> 16) & 0xFF) * l >> 8) << 16) |
                         ((((p >> 8) & 0xFF) * l >> 8) << 8) | ((p & 0xFF) * l >> 8);
            }
        }
        // The light phases reset to 0 instead of wrapping. For example, a_ = 250 with k[1] = 10
        // becomes 0, not 4.
        a_ += s.params.k[1];
        if (a_ >= 256) a_ = 0;
        b_ += s.params.k[2];
        if (b_ >= 256) b_ = 0;
    }

private:
    int w_, h_;
    std::vector<uint8_t> heights_;
    std::vector<uint8_t> light_;
    std::array<int, 256> wave_{};
    int a_ = 0, b_ = 0;
};

}  // namespace

std::unique_ptr<Effect> makeLight(EngineState& s) { return std::make_unique<Light>(s); }

}  // namespace kvr::presentation::effects
