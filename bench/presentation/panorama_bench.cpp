// One repaint of a 640×480 panorama view beside one copy of as many pixels. Goal: the repaint at
// most 2× the copy ("ratio" on BM_PanoramaRepaint, CPU time of both measured in the same run).
// Every repaint paints all 640×480 pixels. The 2560×600 photograph of BM_PanoramaRepaint leaves
// no room to tilt (its tilt limit is 0), so its view is turned only and its first and last few
// rows reach above and below the photograph; BM_PanoramaRepaintTilted, a 2560×900 photograph
// tilted half-way to its limit, measures a tilted view. The label names the loops used.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "presentation/panorama.h"

namespace {

using kvr::gfx::Pixel;
using kvr::gfx::Surface;
using kvr::presentation::Panorama;

constexpr int kWidth = 640, kHeight = 480;

double cpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

Panorama loadedPanorama(int photoHeight) {
    Surface photo(2560, photoHeight);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.row(y)[x] = static_cast<Pixel>((x * 2654435761u) ^ (y * 40503u));
    Panorama p;
    p.load(std::move(photo), kWidth, kHeight, 60, 0);
    p.turn(1000, p.tiltLimit() / 2);  // somewhere inside, not at the start
    return p;
}

void copyFrame(const std::vector<Pixel>& from, std::vector<Pixel>& to) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(Pixel));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
}

void BM_PanoramaFrameCopy(benchmark::State& state) {
    std::vector<Pixel> from(static_cast<size_t>(kWidth) * kHeight, 0x123456), to(from.size());
    for (auto _ : state) copyFrame(from, to);
}
BENCHMARK(BM_PanoramaFrameCopy)->Unit(benchmark::kMicrosecond);

void repaintBeside(benchmark::State& state, int photoHeight) {
    const Panorama panorama = loadedPanorama(photoHeight);
    state.SetLabel(panorama.painter().name);
    Surface out(kWidth, kHeight);
    std::vector<Pixel> from(static_cast<size_t>(kWidth) * kHeight, 0x123456), to(from.size());
    constexpr int kRounds = 200;
    double paint = 0, copy = 0;
    for (auto _ : state) {
        double t0 = cpuSeconds();
        for (int i = 0; i < kRounds; ++i) {
            panorama.paint(out);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
        double t1 = cpuSeconds();
        for (int i = 0; i < kRounds; ++i) copyFrame(from, to);
        double t2 = cpuSeconds();
        paint += t1 - t0;
        copy += t2 - t1;
    }
    state.counters["paint_us"] = paint / (kRounds * static_cast<double>(state.iterations())) * 1e6;
    state.counters["copy_us"] = copy / (kRounds * static_cast<double>(state.iterations())) * 1e6;
    state.counters["ratio"] = copy > 0 ? paint / copy : 0;
}

void BM_PanoramaRepaint(benchmark::State& state) { repaintBeside(state, 600); }
BENCHMARK(BM_PanoramaRepaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PanoramaRepaintTilted(benchmark::State& state) { repaintBeside(state, 900); }
BENCHMARK(BM_PanoramaRepaintTilted)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
