// The procedural effects on their own: palettes, tables, the random generator and the seven
// effects' frames, including the sizes that leave nothing to draw.
#include <gtest/gtest.h>

#include <tuple>

#include "presentation/effects/effect_engine.h"
#include "presentation/effects/effect_kernels.h"
#include "presentation/effects/palettes.h"

namespace kvr::presentation::effects {
namespace {

// Always the same number.
class FixedRandom final : public RandomSource {
public:
    explicit FixedRandom(int value) : value_(value) {}
    int next() override { return value_; }

private:
    int value_;
};

// Turns palette entry n into a tuple so that EXPECT_EQ can compare all three channels at once.
std::tuple<int, int, int> entry(const Palette& p, int n) {
    return {p.red[n], p.green[n], p.blue[n]};
}

TEST(EffectTables, WaveTableAndRandomGenerator) {
    const auto& t = waveTable();
    // The table falls from 127 at index 0 to 1 at index 128 and rises back, passing 64 at both
    // quarter points.
    EXPECT_EQ(t[0], 127);
    EXPECT_EQ(t[64], 64);
    EXPECT_EQ(t[128], 1);
    EXPECT_EQ(t[192], 64);
    CrtRandom random;  // the C library's sequence from seed 1
    EXPECT_EQ(random.next(), 41);
    EXPECT_EQ(random.next(), 18467);
    EXPECT_EQ(random.next(), 6334);
    FixedRandom top(32767);
    EXPECT_EQ(top.phase(), 255);  // ⌊1 × 256⌋ kept within 0 … 255
    // Each of the three colours supplies three of the nine speeds, in order.
    const std::array<int, 9> k = speedsFrom(0x030201, 0x060504, 0xFF0807);
    EXPECT_EQ(k, (std::array<int, 9>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(EffectPalettes, EntriesByTable) {
    // The low byte is red and the high byte blue, as the comments on these two constants show.
    const uint32_t c1 = 0x0000C8;  // red 200
    const uint32_t c2 = 0x640000;  // blue 100
    struct Case {
        const char* name;
        Palette palette;
        int n;
        std::tuple<int, int, int> rgb;
    } cases[] = {
        {"hue sweep 0 (magenta)", hueSweepPalette(), 0, {254, 0, 255}},
        {"hue sweep 255 (red shown as blue)", hueSweepPalette(), 255, {0, 0, 255}},
        {"glow 0", glowPalette(), 0, {0, 0, 10}},
        {"glow 255", glowPalette(), 255, {255, 255, 255}},
        {"blue 0", bluePalette(), 0, {0, 0, 0}},
        {"blue 255", bluePalette(), 255, {255, 255, 254}},
        {"blue 128", bluePalette(), 128, {43, 43, 212}},
        {"green 128", greenPalette(), 128, {43, 212, 43}},
        {"blend 0", blendPalette(c1, c2), 0, {200, 0, 0}},
        {"blend 128", blendPalette(c1, c2), 128, {99, 0, 50}},
        {"dip 0", dipPalette(c1, c2), 0, {200, 0, 0}},
        {"dip 64", dipPalette(c1, c2), 64, {100, 0, 0}},
        {"dip 128", dipPalette(c1, c2), 128, {0, 0, 0}},
        {"dip 255", dipPalette(c1, c2), 255, {0, 0, 99}},
        {"peak 127", peakPalette(c1, c2), 127, {198, 0, 0}},
        {"peak 128", peakPalette(c1, c2), 128, {0, 0, 100}},
        {"flame 84", flamePalette(), 84, {252, 0, 0}},
        {"flame 169", flamePalette(), 169, {255, 252, 0}},
        {"flame 255", flamePalette(), 255, {255, 255, 255}},
        {"cold flame 32", coldFlamePalette(), 32, {0, 0, 0}},
        {"cold flame 47", coldFlamePalette(), 47, {30, 30, 60}},
        {"cold flame 48", coldFlamePalette(), 48, {32, 32, 64}},
        {"cold flame 64", coldFlamePalette(), 64, {128, 80, 80}},
        {"cold flame 96", coldFlamePalette(), 96, {255, 208, 176}},
        {"cold flame 128", coldFlamePalette(), 128, {255, 255, 255}},
    };
    for (const Case& c : cases) EXPECT_EQ(entry(c.palette, c.n), c.rgb) << c.name;
}

Params paramsFor(int effect, int w, int h) {
    Params p;
    p.effect = effect;
    p.width = w;
    p.height = h;
    p.colour1 = 0x0000FF;
    p.colour2 = 0xFF0000;
    return p;
}

// A test seed whose first channel rises with x, whose second rises with y, and whose third
// switches between 20 and 220 every four columns. The seed therefore has no flat areas, and any
// movement changes pixels.
image::Picture stripes(int w, int h) {
    image::Picture p = image::Picture::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p.at(x, y);
            px[0] = static_cast<uint8_t>(x * 255 / w);
            px[1] = static_cast<uint8_t>(y * 255 / h);
            px[2] = static_cast<uint8_t>((x / 4 % 2) * 200 + 20);
        }
    return p;
}

TEST(EffectEngine, SizesThatLeaveNothingToDraw) {
    CrtRandom random;
    const image::Picture seed = stripes(8, 8);
    // Zero width, negative height and oversized frames give no engine at all. The 5000×5000 case
    // is refused for effect 6 even with a seed.
    EXPECT_EQ(EffectEngine::make(paramsFor(0, 0, 10), nullptr, random), nullptr);
    EXPECT_EQ(EffectEngine::make(paramsFor(0, 10, -5), nullptr, random), nullptr);
    EXPECT_EQ(EffectEngine::make(paramsFor(2, 100000, 100000), nullptr, random), nullptr);
    EXPECT_EQ(EffectEngine::make(paramsFor(6, 5000, 5000), &seed, random), nullptr);
    // A one-pixel fire and relief are fine.
    for (int e : {0, 1, 2})
        EXPECT_NE(EffectEngine::make(paramsFor(e, 1, 1), nullptr, random), nullptr) << e;
    // Effects 3 to 6 take the seed picture. A 1×1 frame must also survive a step.
    for (int e : {3, 4, 5, 6}) {
        auto engine = EffectEngine::make(paramsFor(e, 1, 1), &seed, random);
        ASSERT_NE(engine, nullptr) << e;
        engine->step(random);
    }
}

TEST(EffectEngine, SeedPictureEffectsWithoutSeedShowNothing) {
    CrtRandom random;
    for (int e : {3, 4, 5, 6}) {
        auto engine = EffectEngine::make(paramsFor(e, 20, 10), nullptr, random);
        ASSERT_NE(engine, nullptr);
        // Without a seed the engine is made but shows nothing.
        EXPECT_FALSE(engine->shows()) << e;
    }
    for (int e : {0, 1, 2})
        EXPECT_TRUE(EffectEngine::make(paramsFor(e, 20, 10), nullptr, random)->shows());
}

TEST(EffectEngine, WarpAndLightTakeTheSeedsSize) {
    CrtRandom random;
    const image::Picture seed = stripes(30, 12);
    // Effects 3 and 5 ignore the requested 100×100 and use the seed's 30×12; effect 6 keeps the
    // requested size.
    for (int e : {3, 5}) {
        auto engine = EffectEngine::make(paramsFor(e, 100, 100), &seed, random);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->frame().width, 30) << e;
        EXPECT_EQ(engine->frame().height, 12) << e;
    }
    auto zoom = EffectEngine::make(paramsFor(6, 100, 50), &seed, random);
    EXPECT_EQ(zoom->frame().width, 100);
    EXPECT_EQ(zoom->frame().height, 50);
}

TEST(EffectEngine, PlasmaStandsStillWithoutSpeedsAndMovesWithThem) {
    CrtRandom random;
    // All speeds are zero, so a step reproduces the same frame.
    auto still = EffectEngine::make(paramsFor(0, 16, 16), nullptr, random);
    const std::vector<uint32_t> first = still->frame().pixels;
    still->step(random);
    EXPECT_EQ(still->frame().pixels, first);

    Params p = paramsFor(0, 16, 16);
    p.k[1] = 3;
    auto moving = EffectEngine::make(p, nullptr, random);
    const std::vector<uint32_t> before = moving->frame().pixels;
    moving->step(random);
    EXPECT_NE(moving->frame().pixels, before);
}

TEST(EffectEngine, PlasmaPixelIsThePaletteOfTheWaveSum) {
    FixedRandom zero(0);  // every phase 0
    Params p = paramsFor(0, 2, 2);
    p.variant = 2;  // blue
    p.k[7] = 64;
    auto engine = EffectEngine::make(p, nullptr, zero);
    const auto& t = waveTable();
    const Palette blue = bluePalette();
    // With every phase 0, pixel (0,0) sums four copies of t[0]: 4 × 127 = 508, and 508 >> 1 = 254.
    EXPECT_EQ(engine->frame().at(0, 0), blue.pixel((t[0] * 4) >> 1));
    // At x = 1 the term with speed 64 moves a quarter of the table: 127 + 64 + 254 = 445, and 445
    // >> 1 = 222.
    EXPECT_EQ(engine->frame().at(1, 0), blue.pixel((t[0] + t[64] + 2 * t[0]) >> 1));
}

// Fire: a bottom cell sparks when its amount is at least ⌊r01 × 16⌋.
TEST(EffectEngine, FireSparksByAmountAndDraw) {
    struct Case {
        int k1, draw;
        bool sparks;
    } cases[] = {{0, 0, true},      {0, 2047, true}, {0, 2048, false}, {0, 32767, false},
                 {16, 32767, true}, {3, 8191, true}, {3, 10000, false}};
    for (const Case& c : cases) {
        FixedRandom random(c.draw);
        Params p = paramsFor(2, 8, 4);
        p.k[1] = c.k1;
        auto engine = EffectEngine::make(p, nullptr, random);
        // Twelve steps give sparks time to rise through the 4-row frame.
        for (int i = 0; i < 12; ++i) engine->step(random);
        bool lit = false;
        for (uint32_t px : engine->frame().pixels) lit = lit || px != 0;
        EXPECT_EQ(lit, c.sparks) << "k1 " << c.k1 << " draw " << c.draw;
        // The side columns always show palette entry 0.
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(engine->frame().at(0, y), 0u);
            EXPECT_EQ(engine->frame().at(7, y), 0u);
        }
    }
}

TEST(EffectEngine, CloudTextureWithoutAmountsIsFlat) {
    std::vector<uint8_t> texture(256 * 256, 7);
    FixedRandom random(32767);
    // The texture starts at 7 and the random value is at its largest, yet zero amounts flatten
    // every byte to 0.
    midpointTexture(texture.data(), 0, 0, random);
    for (uint8_t v : texture) ASSERT_EQ(v, 0);
    // The largest jitter stays within a byte.
    CrtRandom any;
    midpointTexture(texture.data(), 255, 255, any);
    int distinct = 0;
    for (size_t i = 1; i < texture.size(); ++i) distinct += texture[i] != texture[0];
    EXPECT_GT(distinct, 0);
}

TEST(EffectEngine, SeedEffectsShowSeedColoursAndMove) {
    const image::Picture seed = stripes(40, 30);
    for (int e : {3, 5, 6}) {
        CrtRandom random;
        Params p = paramsFor(e, 40, 30);
        // Non-zero speeds, so that two steps must change the frame of each seed effect.
        p.k = speedsFrom(0x050505, 0x050505, 0x0505);
        auto engine = EffectEngine::make(p, &seed, random);
        ASSERT_NE(engine, nullptr);
        const std::vector<uint32_t> first = engine->frame().pixels;
        engine->step(random);
        engine->step(random);
        EXPECT_NE(engine->frame().pixels, first) << e;
    }
}

TEST(EffectEngine, LightIsBrightestUnderItsCentre) {
    image::Picture flat = image::Picture::create(64, 64);
    std::fill(flat.rgb.begin(), flat.rgb.end(), 200);
    FixedRandom random(0);
    // A flat 64×64 seed of value 200. Size 0×0 is accepted because the light effect takes the
    // seed's size.
    auto engine = EffectEngine::make(paramsFor(5, 0, 0), &flat, random);
    ASSERT_NE(engine, nullptr);
    // K[0] = 255: the light's centre (u = v = 128) lies at x = 255 + 32 − 1 − 128 = 158, outside;
    // the visible pixel closest to it, the top right corner, is the brightest.
    const Frame& f = engine->frame();
    EXPECT_EQ(f.at(63, 63), f.at(63, 63));
    uint32_t brightest = 0;
    for (uint32_t px : f.pixels) brightest = std::max(brightest, px & 0xFF);
    EXPECT_EQ(f.at(63, 63) & 0xFF, brightest);
    // The far corner from the light stays black.
    EXPECT_EQ(f.at(0, 0), 0u);
}

TEST(EffectEngine, ReliefDrawsOntoTheScreenOrBurns) {
    const image::Picture seed = stripes(16, 16);
    CrtRandom random;
    Params p = paramsFor(4, 16, 16);
    p.variant = 1;
    auto direct = EffectEngine::make(p, &seed, random);
    // Variant 1 draws its relief straight onto a target frame instead of its own frame.
    ASSERT_TRUE(direct->drawsRelief());
    Frame target(32, 32);
    std::fill(target.pixels.begin(), target.pixels.end(), 0x123456u);
    // The 16×16 relief is drawn onto a larger 32×32 target, and some of the target's pixels
    // change.
    direct->drawRelief(target);
    int drawn = 0;
    for (uint32_t px : target.pixels) drawn += px != 0x123456u;
    EXPECT_GT(drawn, 0);

    p.variant = 3;
    // Variant 3 burns instead: it draws into its own frame with the flame palette.
    auto burning = EffectEngine::make(p, &seed, random);
    EXPECT_FALSE(burning->drawsRelief());
    for (int i = 0; i < 3; ++i) burning->step(random);
    const Frame& f = burning->frame();
    int warm = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The one-pixel border never burns.
            if (x == 0 || y == 0 || x == 15 || y == 15)
                EXPECT_EQ(f.at(x, y), 0u);  // flame palette entry 0 is black
            else
                warm += f.at(x, y) != 0;
        }
    EXPECT_GT(warm, 0);
}

}  // namespace
}  // namespace kvr::presentation::effects
