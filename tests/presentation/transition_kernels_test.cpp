// The transition kernels: step counts, the stepped effects at their first and last steps, and the
// progress effects at t = 0 and t = 1, on 1×1, odd-sized and ordinary pictures.
#include "presentation/transition_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kvr::presentation {
namespace {

constexpr uint32_t kOld = 0x102030, kNew = 0xA0B0C0;

struct Frames {
    TransitionPicture oldPage, newPage, output;
    Frames(int w, int h) {
        oldPage = TransitionPicture::create(w, h);
        newPage = TransitionPicture::create(w, h);
        output = TransitionPicture::create(w, h);
        std::fill(oldPage.pixels.begin(), oldPage.pixels.end(), kOld);
        std::fill(newPage.pixels.begin(), newPage.pixels.end(), kNew);
    }
    TransitionFrames view() { return {oldPage, newPage, output}; }
    int count(uint32_t colour) const {
        return static_cast<int>(std::count(output.pixels.begin(), output.pixels.end(), colour));
    }
    // Rows (buffer order) whose every pixel is `colour`.
    int rowsOf(uint32_t colour) const {
        int rows = 0;
        for (int y = 0; y < output.height; ++y) {
            const uint32_t* r = output.row(y);
            rows += std::all_of(r, r + output.width, [&](uint32_t p) { return p == colour; });
        }
        return rows;
    }
};

TEST(TransitionSteps, StepTableAndIntervals) {
    struct Case {
        int64_t duration, steps;
        uint32_t interval;
    } cases[] = {
        {0, 4, 1},      {199, 4, 49},   {200, 8, 25},   {299, 8, 37},  {300, 12, 25},
        {500, 16, 31},  {599, 16, 37},  {600, 18, 33},  {999, 18, 55}, {1000, 20, 50},
        {1200, 26, 46}, {1399, 26, 53}, {1400, 30, 46}, {-7, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(transitionSteps(c.duration), c.steps);
        EXPECT_EQ(transitionInterval(c.duration, c.steps), c.interval);
    }
    // The most negative duration neither overflows nor gives a zero interval.
    EXPECT_EQ(transitionSteps(INT32_MIN), int64_t{2147483648});
    EXPECT_EQ(transitionInterval(INT32_MIN, transitionSteps(INT32_MIN)), 1u);
}

// Every stepped effect is made of the two pages only at every step, on any size; on a window
// whose size the steps divide well, the last step shows only the new page (cross-fade: alpha
// 255, which keeps 255/256 of each channel). On a window smaller than the step count the bands
// are 0 rows wide and the effect keeps the old page until the layer hides.
TEST(TransitionKernels, SteppedEffectsOnAnySize) {
    const uint8_t maskBytes[4] = {10, 80, 160, 250};
    const TransitionMask mask{maskBytes, 2, 2, true, false};
    const int64_t n = 16;
    for (const auto& [w, h] : {std::pair{1, 1}, {7, 5}, {64, 48}, {3, 97}}) {
        for (int effect = 1; effect <= 12; ++effect) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " effect " << effect);
            Frames f(w, h);
            for (int64_t r = n; r >= 0; --r) {
                renderSteppedEffect(effect, f.view(), n, r, mask);
                if (effect != 12) {
                    EXPECT_EQ(f.count(kOld) + f.count(kNew), w * h);
                }
            }
            if (w == 64) {
                EXPECT_EQ(f.count(effect == 12 ? 0x9FAFBF : kNew), w * h);
            }
        }
    }
    Frames tiny(7, 5);
    renderSteppedEffect(2, tiny.view(), n, 0, {});
    EXPECT_EQ(tiny.count(kOld), 35);
}

TEST(TransitionKernels, WipesAndSlidesCoverTheirBands) {
    Frames f(10, 32);  // n = 16: a band of 2 rows, 0 columns per step (10 / 16)
    renderSteppedEffect(2, f.view(), 16, 16, {});
    EXPECT_EQ(f.rowsOf(kNew), 4);  // b × (n − r + 2) = 2 × 2
    for (int y = 28; y < 32; ++y) EXPECT_EQ(f.output.row(y)[0], kNew);  // the screen's top
    renderSteppedEffect(3, f.view(), 16, 8, {});
    EXPECT_EQ(f.rowsOf(kNew), 20);  // 2 × 10
    EXPECT_EQ(f.output.row(0)[0], kNew);
    // Slide down: the top rows show the new page's bottom rows.
    f.newPage.row(0)[0] = 0x111111;
    renderSteppedEffect(6, f.view(), 16, 16, {});
    EXPECT_EQ(f.output.row(28)[0], 0x111111u);
}

TEST(TransitionKernels, MaskDissolveThresholds) {
    const uint8_t bytes[4] = {0, 100, 200, 255};
    Frames f(4, 1);
    TransitionMask mask{bytes, 4, 1, true, false};
    // r = 8 of 16: a = 127; bytes above it take the new page.
    renderSteppedEffect(1, f.view(), 16, 8, mask);
    EXPECT_EQ(f.output.pixels, (std::vector<uint32_t>{kOld, kOld, kNew, kNew}));
    // Inverted: a = 255 − 127 = 128, bytes below it take the new page.
    mask.inverted = true;
    renderSteppedEffect(1, f.view(), 16, 8, mask);
    EXPECT_EQ(f.output.pixels, (std::vector<uint32_t>{kNew, kNew, kOld, kOld}));
    // A repeating 2-wide mask over 4 pixels.
    mask = {bytes + 2, 2, 1, false, false};
    renderSteppedEffect(1, f.view(), 16, 16, mask);  // a = 255: nothing exceeds it
    EXPECT_EQ(f.count(kOld), 4);
    renderSteppedEffect(1, f.view(), 16, 15, mask);  // a = 239
    EXPECT_EQ(f.output.pixels, (std::vector<uint32_t>{kOld, kNew, kOld, kNew}));
}

TEST(TransitionKernels, CrossFadeAlpha) {
    Frames f(3, 3);
    renderSteppedEffect(12, f.view(), 16, 16, {});  // alpha 0
    EXPECT_EQ(f.output.row(1)[1], 0x0F1F2Fu);       // old × 255 >> 8
    renderSteppedEffect(12, f.view(), 4, 2, {});    // alpha 127
    const uint32_t red = (0x10 * 128 + 0xA0 * 127) >> 8;
    EXPECT_EQ(f.output.row(0)[0] >> 16, red);
}

TEST(TransitionKernels, ProgressEffectsAtStartAndEnd) {
    for (const auto& [w, h] : {std::pair{1, 1}, {7, 5}, {65, 33}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        Frames f(w, h);
        CRand rand;
        const BurnField field = makeBurnField(w, h, rand);
        ASSERT_EQ(field.heights.size(), static_cast<size_t>(w) * h);
        renderBurn(f.view(), field, 0);
        // At t = 0 only the lowest heights burn (e = minimum): nothing shows the new page.
        EXPECT_EQ(f.count(kNew), 0);
        // At t = 1 every pixel has burnt; the highest ones still glow red.
        renderBurn(f.view(), field, 1);
        EXPECT_EQ(f.count(kNew) + f.count(0x800000), w * h);
        EXPECT_EQ(f.count(kOld), 0);

        const ExplodeTargets targets = makeExplodeTargets(w, h, rand);
        for (bool mirrored : {false, true}) {
            renderExplode(f.view(), targets, 0, mirrored);
            EXPECT_EQ(f.count(kOld), w * h);
            renderExplode(f.view(), targets, 1, mirrored);  // every pixel has left the window
            EXPECT_EQ(f.count(kNew), w * h);
        }

        const RollTable roll = makeRollTable();
        // The old page before it starts rolling away, the new page once it has rolled in.
        renderRoll(f.view(), roll, 0, false);
        EXPECT_EQ(f.count(kOld), w * h);
        renderRoll(f.view(), roll, 1, true);
        EXPECT_EQ(f.count(kNew), w * h);
        // Not a number is read as the start.
        renderRoll(f.view(), roll, std::nan(""), false);
        EXPECT_EQ(f.count(kOld), w * h);
    }
}

TEST(TransitionKernels, RollTableAndMismatchedSizes) {
    const RollTable roll = makeRollTable();
    EXPECT_EQ(roll.horizontal[0], -125);
    EXPECT_EQ(roll.vertical[0], 124);  // cos(3π/2) is a hair below 0
    EXPECT_EQ(roll.shade[0], 256);     // 1
    EXPECT_EQ(roll.shade[124], 2);     // 1 − 248/250
    EXPECT_EQ(roll.shade[125], 128);   // 125 / 250
    // Pictures of different sizes are not touched.
    TransitionPicture a = TransitionPicture::create(4, 4), b = TransitionPicture::create(5, 4);
    TransitionPicture out = TransitionPicture::create(4, 4);
    out.pixels.assign(out.pixels.size(), 7);
    renderSteppedEffect(12, {a, b, out}, 4, 0, {});
    EXPECT_EQ(out.pixels[0], 7u);
    EXPECT_TRUE(TransitionPicture::create(0, 5).empty());
    EXPECT_TRUE(TransitionPicture::create(1 << 15, 1 << 15).empty());
}

}  // namespace
}  // namespace kvr::presentation
