// One step of each procedural effect on a 320 × 240 object (seed pictures of the same size),
// and the direct drawing of the turning relief onto a 320 × 240 capture.
#include <benchmark/benchmark.h>

#include "presentation/effects/effect_engine.h"

namespace {

using namespace kvr::presentation::effects;

// One size serves both the seed picture and the effect's Params, so the seed matches the object's
// size.
constexpr int kWidth = 320, kHeight = 240;

// Builds a deterministic gradient. The casts wrap each channel modulo 256; for example, x = 300
// stores 44, and y = 100 gives 300 for the second channel, which also stores 44.
kvr::image::Picture seedPicture() {
    kvr::image::Picture p = kvr::image::Picture::create(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* px = p.at(x, y);
            px[0] = static_cast<uint8_t>(x);
            px[1] = static_cast<uint8_t>(y * 3);
            px[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
        }
    return p;
}

// Only effect and variant change between runs; colours, size and speeds are fixed, so results
// compare effect against effect.
Params paramsFor(int effect, int variant) {
    Params p;
    p.effect = effect;
    p.variant = variant;
    p.width = kWidth;
    p.height = kHeight;
    p.colour1 = 0x0000FF;
    p.colour2 = 0xFF8000;
    p.k = speedsFrom(0x050403, 0x060302, 0x0201);
    return p;
}

// The engine is built once, outside the timing, from the seed and the same random source that each
// step then uses. Each iteration times exactly one step.
void BM_EffectStep(benchmark::State& state) {
    const int effect = static_cast<int>(state.range(0));
    const int variant = static_cast<int>(state.range(1));
    const kvr::image::Picture seed = seedPicture();
    CrtRandom random;
    auto engine = EffectEngine::make(paramsFor(effect, variant), &seed, random);
    for (auto _ : state) {
        engine->step(random);
        benchmark::DoNotOptimize(engine->frame().pixels.data());
    }
}
// Effect 4 is measured with variant 3, while every other effect uses variant 0.
BENCHMARK(BM_EffectStep)
    ->ArgNames({"effect", "variant"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({4, 3})
    ->Args({5, 0})
    ->Args({6, 0})
    ->Unit(benchmark::kMicrosecond);

// Effect 4 with variant 1: each iteration times one step plus drawing the relief onto the capture,
// so the step is included in the figure.
void BM_ReliefDraw(benchmark::State& state) {
    const kvr::image::Picture seed = seedPicture();
    CrtRandom random;
    auto engine = EffectEngine::make(paramsFor(4, 1), &seed, random);
    Frame target(kWidth, kHeight);
    for (auto _ : state) {
        engine->step(random);
        engine->drawRelief(target);
        benchmark::DoNotOptimize(target.pixels.data());
    }
}
BENCHMARK(BM_ReliefDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
