// Repainting a full 1024×768 page (background picture, 100 texts, 100 shapes, 20 bitmaps of
// which 5 blended, 10 buttons) and a 50×50 area of it, beside one memcpy of the frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_page.h"
#include "support/pattern_picture.h"

using namespace kvr;
using namespace kvr::presentation;
using kvr::testing::patternPicture;

namespace {

// The frame and the background picture share this size, so the background covers the whole page.
constexpr int kWidth = 1024, kHeight = 768;

// Fills the page, then start() paints it once, so texts are sized and caches filled before any
// timing.
struct Scene : bench::BenchPage {
    Scene() : BenchPage(kWidth, kHeight) {
        document::Page& page = this->page();
        page.hasPicture = 1;
        page.background = patternPicture(kWidth, kHeight, 1);
        // Right and bottom are x + w and y + h. The name is taken after emplace_back, so names
        // count from 1.
        auto add = [&](int kind, int x, int y, int w, int h) -> document::ObjectRecord& {
            page.objects.emplace_back();
            auto& o = page.objects.back();
            o.kind = kind;
            o.rect = {x, y, x + w, y + h};
            o.name = std::to_string(page.objects.size());
            return o;
        };
        // Lays out 100 texts on a 10 × 10 grid of 100 × 75 cells.
        for (int i = 0; i < 100; ++i) {
            auto& t = add(KIND_TEXT, (i % 10) * 100, (i / 10) * 75, 80, 20);
            t.text = "Text object " + std::to_string(i);
            t.font.height = 16;
        }
        // Shapes sit 10 right and 25 below each text in the same cell, with kinds cycling through
        // four. Every one gets the same outline points.
        for (int i = 0; i < 100; ++i) {
            const int kinds[4] = {KIND_RECTANGLE, KIND_ELLIPSE, KIND_LINE, KIND_POLYGON};
            auto& s = add(kinds[i % 4], (i % 10) * 100 + 10, (i / 10) * 75 + 25, 60, 40);
            s.styleA = i % 3;
            s.colour1 = 0x204080 + i;
            s.outlinePoints = {{0, 0}, {60, 10}, {20, 40}};
        }
        // The grid is 5 × 4 with 200 × 180 steps. i % 4 == 0 (i = 0, 4, 8, 12, 16) gives five
        // blends at 0.5. i % 4 == 1 gives five bitmaps keyed on black. The other ten are plain.
        for (int i = 0; i < 20; ++i) {
            auto& b = add(KIND_BITMAP, (i % 5) * 200 + 20, (i / 5) * 180 + 40, 96, 96);
            b.picture(1) = patternPicture(96, 96, i);
            if (i % 4 == 0) {
                b.blend = 1;
                b.opacity = 0.5;
            } else if (i % 4 == 1) {
                b.transparent1 = 1;
                b.colour1 = 0x000000;
            }
        }
        // Buttons run along y = 730 with height 30, ending at 760, inside the 768 rows.
        for (int i = 0; i < 10; ++i) {
            auto& b = add(KIND_TEXT_BUTTON, i * 100 + 5, 730, 90, 30);
            b.text = "Button " + std::to_string(i);
            b.colour1 = 0xC0C0C0;
        }
        start();
    }
};

// The function-local static builds the scene once, on first use, so construction and the first
// paint stay out of every benchmark's timing.
Scene& scene() {
    static Scene s;
    return s;
}

// Reference: one memcpy of 1024 × 768 four-byte values, the frame's size.
void BM_FrameCopy(benchmark::State& state) {
    std::vector<uint32_t> a(kWidth * kHeight, 1), b(kWidth * kHeight);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameCopy);

// Invalidating everything before each paint makes every iteration cover the whole page.
void BM_FullRepaint(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.presenter->invalidateAll();
        s.presenter->paint(s.frame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullRepaint);

// Each iteration invalidates the same 50 × 50 square at (500, 300) and repaints, measuring a small
// dirty-area repaint of the same scene.
void BM_DirtyRepaint50(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.presenter->invalidate(gfx::Rect{500, 300, 550, 350});
        s.presenter->paint(s.frame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirtyRepaint50);

}  // namespace

// runBenchmarks sets FONTCONFIG_FILE without overwriting an existing value before starting Google
// Benchmark, so the texts use the pinned fonts.
int main(int argc, char** argv) { return kvr::bench::runBenchmarks(argc, argv); }
