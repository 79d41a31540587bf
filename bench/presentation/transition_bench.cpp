// One frame of each page transition effect at 1024×768 beside one memcpy of the frame. Each
// effect is rendered halfway through (stepped effects at r = n / 2, the others at t = 0.5); the
// work data made at an effect's start (height field, targets, roll table) is made once outside
// the timing, as the player makes it once per transition.
#include <benchmark/benchmark.h>

#include <cstring>

#include "presentation/transition_kernels.h"

using namespace kvr::presentation;

namespace {

constexpr int kWidth = 1024, kHeight = 768;

struct Pictures {
    TransitionPicture oldPage = TransitionPicture::create(kWidth, kHeight);
    TransitionPicture newPage = TransitionPicture::create(kWidth, kHeight);
    TransitionPicture output = TransitionPicture::create(kWidth, kHeight);
    std::vector<uint8_t> mask;
    Pictures() {
        for (size_t i = 0; i < oldPage.pixels.size(); ++i) {
            oldPage.pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
            newPage.pixels[i] = static_cast<uint32_t>(i * 40503u + 7) & 0xFFFFFF;
        }
        mask.resize(256 * 256);
        for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint8_t>(i * 31);
    }
    TransitionFrames frames() { return {oldPage, newPage, output}; }
};

Pictures& pictures() {
    static Pictures p;
    return p;
}

void BM_FrameCopy(benchmark::State& state) {
    Pictures& p = pictures();
    for (auto _ : state) {
        std::memcpy(p.output.pixels.data(), p.newPage.pixels.data(),
                    p.output.pixels.size() * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);

void BM_SteppedEffect(benchmark::State& state) {
    Pictures& p = pictures();
    const int effect = static_cast<int>(state.range(0));
    const TransitionMask mask{p.mask.data(), 256, 256, true, false};
    for (auto _ : state) {
        renderSteppedEffect(effect, p.frames(), 16, 8, mask);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SteppedEffect)->DenseRange(1, 12)->Unit(benchmark::kMillisecond);

void BM_Burn(benchmark::State& state) {
    Pictures& p = pictures();
    CRand rand;
    const BurnField field = makeBurnField(kWidth, kHeight, rand);
    for (auto _ : state) {
        renderBurn(p.frames(), field, 0.5);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Burn)->Unit(benchmark::kMillisecond);

void BM_Explode(benchmark::State& state) {
    Pictures& p = pictures();
    CRand rand;
    const ExplodeTargets targets = makeExplodeTargets(kWidth, kHeight, rand);
    const bool mirrored = state.range(0) != 0;
    for (auto _ : state) {
        renderExplode(p.frames(), targets, 0.5, mirrored);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Explode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Roll(benchmark::State& state) {
    Pictures& p = pictures();
    const RollTable roll = makeRollTable();
    const bool rollIn = state.range(0) != 0;
    for (auto _ : state) {
        renderRoll(p.frames(), roll, 0.5, rollIn);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Roll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
