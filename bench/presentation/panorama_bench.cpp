// One repaint of a 640×480 panorama view (a 2560×600 photograph turned and tilted) beside one
// copy of as many pixels. Goal: the repaint at most 2× the copy ("ratio" on BM_PanoramaRepaint,
// CPU time of both measured in the same run).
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

Panorama loadedPanorama() {
    Surface photo(2560, 600);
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

void BM_PanoramaRepaint(benchmark::State& state) {
    const Panorama panorama = loadedPanorama();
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
BENCHMARK(BM_PanoramaRepaint)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
