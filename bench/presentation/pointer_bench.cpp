// A pointer moving across a page of 10,000 interactive objects, the hot object changing at every
// step, beside a full repaint of the same page. The move is measured alone and with the repaint
// of what it changed.
#include <benchmark/benchmark.h>

#include "bench_page.h"
#include "presentation/interaction.h"

using namespace kvr;
using namespace kvr::presentation;

namespace {

constexpr int kColumns = 100, kRows = 100, kCell = 10;
constexpr int kWidth = kColumns * kCell, kHeight = kRows * kCell;

struct Scene : bench::BenchPage {
    std::unique_ptr<Interaction> interaction;

    Scene() : BenchPage(kWidth, kHeight) {
        document::Page& page = this->page();
        page.objects.reserve(kColumns * kRows);
        for (int i = 0; i < kColumns * kRows; ++i) {
            page.objects.emplace_back();
            document::ObjectRecord& o = page.objects.back();
            o.kind = i % 2 ? KIND_RECTANGLE : KIND_ELLIPSE;
            const int x = (i % kColumns) * kCell, y = (i / kColumns) * kCell;
            o.rect = {x, y, x + kCell - 1, y + kCell - 1};
            o.name = std::to_string(i);
            o.interactive = 1;
            o.colour1 = 0x204080 + static_cast<uint32_t>(i);
            o.hasTooltip = 1;
            o.tooltipText = "object ";
            o.tooltipText += std::to_string(i);
        }
        interaction = std::make_unique<Interaction>(createPresenter(), InteractionServices{});
        start();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// Every step lands on the next object of a row: the hot object changes each time.
int step = 0;
void nextMove(Scene& s) {
    const int i = step++ % (kColumns * kRows);
    s.interaction->pointerMove((i % kColumns) * kCell + 4, (i / kColumns) * kCell + 4);
}

void BM_FullRepaint10k(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.presenter->invalidateAll();
        s.presenter->paint(s.frame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullRepaint10k);

void BM_PointerMove10k(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        nextMove(s);
        s.presenter->clearInvalid();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PointerMove10k);

void BM_PointerMoveAndRepaint10k(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        nextMove(s);
        s.presenter->paint(s.frame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PointerMoveAndRepaint10k);

}  // namespace

int main(int argc, char** argv) { return kvr::bench::runBenchmarks(argc, argv); }
