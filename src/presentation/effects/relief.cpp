// Effect 4, turning relief: the seed picture becomes a height field (brightness as height) that
// turns about three axes and is projected in perspective. Variants 0 … 2 draw the points straight
// onto the screen; variants 3 … 5 burn them into a heat field shown through a palette.
#include <cmath>
#include <vector>

#include "presentation/effects/effect_kernels.h"
#include "presentation/effects/palettes.h"

namespace kvr::presentation::effects {

namespace {

// A power of two, so masking with kAngles − 1 wraps angle indices, including sums made negative by
// negative speeds.
constexpr int kAngles = 1024;

// Sine and cosine tables for the 1024 angle indices, built once through trig().
struct Trig {
    std::array<double, kAngles> sin{}, cos{};
    Trig() {
        for (int n = 0; n < kAngles; ++n) {
            sin[n] = std::sin(n * 0.006135923151542565);
            cos[n] = std::cos(n * 0.006135923151542565);
        }
    }
};

const Trig& trig() {
    static const Trig t;
    return t;
}

// Mean of the three low bytes, always within 0 … 255.
int brightness(uint32_t p) {
    return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
}

// The turned and projected place of a point, for a target of w × h pixels.
struct Projection {
    double sa, ca, sb, cb, sg, cg;
    int w, h;

    // Turns the point by gamma, then beta, then alpha, and shifts it by −1024 along the viewing
    // axis. Only points with j < 0 are kept; the negated test also drops NaN. For example, the
    // origin gives j = −1024 and lands at (w/2, h/2).
    bool project(double x, double y, double z, int& sx, int& sy) const {
        const double e = x * sg + y * cg;
        const double c = x * cg - y * sg;
        const double i = z * cb + c * sb;
        const double m = c * cb - z * sb;
        const double j = e * sa + i * ca - 1024.0;
        if (!(j < 0)) return false;
        const double px = 128.0 / j * m + w / 2;
        const double py = 128.0 / j * (e * ca - i * sa) + h / 2;
        // Checked before the casts so that no out-of-range double is converted to int. Values in
        // (−1, 0) truncate to 0 and are kept.
        if (!(px > -1.0 && px < w && py > -1.0 && py < h)) return false;
        sx = static_cast<int>(px);
        sy = static_cast<int>(py);
        return sx >= 0 && sx < w && sy >= 0 && sy < h;
    }
};

class Relief final : public Effect {
public:
    // Resamples the seed to frame size with both axes reversed. For example, with seed and frame
    // 320 wide, x = 0 reads column 319 and x = 319 reads column 0.
    explicit Relief(EngineState& s) {
        const int w = s.frame.width, h = s.frame.height;
        const Frame& seed = s.seed;
        samples_.resize(static_cast<size_t>(w) * h);
        const double sw = seed.width, sh = seed.height;
        for (int y = 0; y < h; ++y) {
            int row = static_cast<int>(sh - sh / h * y - 1);
            row = row < 0 ? 0 : row >= seed.height ? seed.height - 1 : row;
            for (int x = 0; x < w; ++x) {
                int col = static_cast<int>(sw - sw / w * x - 1);
                col = col < 0 ? 0 : col >= seed.width ? seed.width - 1 : col;
                samples_[static_cast<size_t>(y) * w + x] = seed.at(col, row);
            }
        }
        // k[4] scales point depth in both drawing paths and is held at 1 or more.
        if (s.params.k[4] < 1) s.params.k[4] = 1;
        // Variants 1 and 2 keep the palette the state already has.
        switch (s.params.variant) {
        case 0:
        case 4: s.palette = blendPalette(s.params.colour1, s.params.colour2); break;
        case 3: s.palette = flamePalette(); break;
        case 5: s.palette = glowPalette(); break;
        default: break;
        }
        // The heat field has one zero cell after its rows: the last cell's right neighbour.
        if (s.params.variant > 2) heat_.assign(static_cast<size_t>(w) * h + 1, 0);
    }

    // Angles advance after burning, so drawOnto, called later, uses the angles of the next frame.
    void step(EngineState& s, RandomSource&) override {
        if (s.params.variant > 2) burn(s);
        alpha_ = (alpha_ + s.params.k[1]) & (kAngles - 1);
        beta_ = (beta_ + s.params.k[2]) & (kAngles - 1);
        gamma_ = (gamma_ + s.params.k[3]) & (kAngles - 1);
    }

    Projection projection(int w, int h) const {
        const Trig& t = trig();
        return Projection{t.sin[alpha_],
                          t.cos[alpha_],
                          t.sin[beta_],
                          t.cos[beta_],
                          t.sin[gamma_],
                          t.cos[gamma_],
                          w,
                          h};
    }

    // Variants 0 … 2: the points drawn onto what the screen shows under the object.
    void drawOnto(const EngineState& s, Frame& target) const {
        const int w = s.frame.width, h = s.frame.height;
        const int variant = s.params.variant;
        const Projection p = projection(target.width, target.height);
        // Sample spacing is 5·target.width/w pixels, so the grid spans about five target widths,
        // centred on the origin.
        const int64_t gx = static_cast<int64_t>(target.width) * 1275 / w;
        const int64_t gy = static_cast<int64_t>(target.height) * 1275 / h;
        // For example, k[4] = 255 gives depth 75, so brightness 255 lifts a point by 75 × 127 =
        // 9525.
        const int64_t depth = static_cast<int64_t>(s.params.k[4]) * 150 / 2 / 255;
        for (int y = 0; y < h; ++y) {
            const int64_t py = (y * gy - gy * (h / 2)) / 255;
            for (int x = 0; x < w; ++x) {
                const uint32_t sample = samples_[static_cast<size_t>(y) * w + x];
                const int l = brightness(sample);
                // Variant 2 skips near-white samples (254 and up). The others skip near-black ones
                // (3 and below).
                if (variant == 2 ? !(l < 254) : !(l > 3)) continue;
                const int64_t px = (x * gx - gx * (w / 2)) / 255;
                int sx, sy;
                if (!p.project(static_cast<double>(px), static_cast<double>(py),
                               static_cast<double>(depth * (l - 128)), sx, sy))
                    continue;
                // No depth test: a later sample overwrites an earlier one on the same pixel.
                // Variant 0 colours by brightness, variants 1 and 2 keep the sample colour.
                target.row(sy)[sx] = variant == 0 ? s.palette.pixel(l) : sample;
            }
        }
    }

private:
    // Variants 3 … 5: project into the heat field, then spread and cool it.
    void burn(EngineState& s) {
        const int w = s.frame.width, h = s.frame.height;
        const Projection p = projection(w, h);
        // Here the grid spacing is a fixed 6 and the depth scale grows with the frame width.
        const int64_t depth = static_cast<int64_t>(s.params.k[4]) * w / 2 / 255;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int l = brightness(samples_[static_cast<size_t>(y) * w + x]);
                if (l <= 3) continue;
                int sx, sy;
                if (p.project(6.0 * x - 6.0 * (w / 2), 6.0 * y - 6.0 * (h / 2),
                              static_cast<double>(depth * (l - 128)), sx, sy))
                    heat_[static_cast<size_t>(sy) * w + sx] = static_cast<uint8_t>(l);
            }
        }
        const int cooling = s.params.k[5];
        // Averaging is done in place, so the left and upper neighbours read back are already this
        // frame's values. With x up to w − 1, the right neighbour of the last cell is the next
        // row's first cell.
        for (int y = 1; y <= h - 2; ++y) {
            uint8_t* cell = heat_.data() + static_cast<size_t>(y) * w;
            uint32_t* out = s.frame.row(y);
            for (int x = 1; x <= w - 1; ++x) {
                int v =
                    (cell[x] + cell[x - 1] + cell[x + 1] + cell[x - w] + cell[x + w]) / 5 - cooling;
                // Cooling k[5] can push the average below 0, so it is clamped to 0.
                if (v < 0) v = 0;
                cell[x] = static_cast<uint8_t>(v);
                out[x] = s.palette.pixel(v);
            }
            // Clearing both edge columns keeps heat from spreading across the row wrap.
            cell[0] = 0;
            cell[w - 1] = 0;
        }
        std::fill(heat_.begin(), heat_.begin() + w, 0);
        std::fill(heat_.begin() + static_cast<ptrdiff_t>(h - 1) * w,
                  heat_.begin() + static_cast<ptrdiff_t>(h) * w, 0);
        // After the border cells are cleared, the frame border is painted with palette entry 0.
        const uint32_t cold = s.palette.pixel(0);
        for (int x = 0; x < w; ++x) {
            s.frame.row(0)[x] = cold;
            s.frame.row(h - 1)[x] = cold;
        }
        for (int y = 0; y < h; ++y) {
            s.frame.row(y)[0] = cold;
            s.frame.row(y)[w - 1] = cold;
        }
    }

    std::vector<uint32_t> samples_;
    std::vector<uint8_t> heat_;
    int alpha_ = 0, beta_ = 0, gamma_ = 0;
};

}  // namespace

std::unique_ptr<Effect> makeRelief(EngineState& s) { return std::make_unique<Relief>(s); }

// `relief` must be an effect made by makeRelief, because the cast does not check its type. An
// empty target draws nothing.
void drawReliefOnto(const Effect& relief, const EngineState& state, Frame& target) {
    if (target.empty()) return;
    static_cast<const Relief&>(relief).drawOnto(state, target);
}

}  // namespace kvr::presentation::effects
