// Browser objects: how long a local page takes to show, and what a frame of it costs on the way
// into the page.
//   BM_FirstFrame: from a new 640×480 view's first load of a local page to its first picture,
//     wall time, through the real web engine (the first iteration includes starting it), pumped
//     as often as the player pumps a loading view. Skipped
//     where the build has no web engine or it cannot start.
//   BM_FrameIntoPage: a new 640×480 frame drawn from the engine's shared memory (BGRA rows with
//     padding, as the view keeps them) into a 1024×768 page, the way a view paints each new frame,
//     beside one plain blit of the same rectangle from a picture, same run, CPU time
//     ("per_frame_ratio").
//   BM_ViewIntoPage: the same through a real view: its first picture of a local page painted
//     into the page by the view (straight from the buffer it holds) beside a plain blit of the
//     same rectangle ("per_frame_ratio"). Skipped without a web engine.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/surface.h"
#include "media/browser_engine.h"
#include "presentation/browser_objects.h"

namespace {

using namespace kvr;
using presentation::BrowserViewClient;
constexpr int kWidth = 640, kHeight = 480;

double cpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Times `paintFrame` (a new frame into the page at 100, 80) against a plain blit of `picture`,
// the same rectangle, in the same rounds: CPU time per frame and the ratio.
template <typename PaintFrame>
void timeAgainstBlit(benchmark::State& state, gfx::Surface& page, const gfx::Surface& picture,
                     PaintFrame paintFrame) {
    gfx::Canvas canvas(page);
    constexpr int kRounds = 200;
    double frames = 0, blits = 0;
    for (auto _ : state) {
        const double t0 = cpuSeconds();
        for (int i = 0; i < kRounds; ++i) {
            paintFrame(canvas);
            benchmark::DoNotOptimize(page.data());
            benchmark::ClobberMemory();
        }
        const double t1 = cpuSeconds();
        for (int i = 0; i < kRounds; ++i) {
            canvas.bitBlt(100, 80, picture.width(), picture.height(), picture, 0, 0);
            benchmark::DoNotOptimize(page.data());
            benchmark::ClobberMemory();
        }
        const double t2 = cpuSeconds();
        frames += t1 - t0;
        blits += t2 - t1;
    }
    const double n = kRounds * static_cast<double>(state.iterations());
    state.counters["frame_us"] = frames / n * 1e6;
    state.counters["blit_us"] = blits / n * 1e6;
    state.counters["per_frame_ratio"] = blits > 0 ? frames / blits : 0;
}

class FirstPicture : public BrowserViewClient {
public:
    bool beforeNavigate(const std::string&) override { return false; }
    void pictureChanged() override { shown = true; }
    void statusText(const std::string&) override {}
    void progress(int, int) override {}
    void downloadBegin() override {}
    void downloadComplete() override {}
    void commandState(bool, bool) override {}
    bool shown = false;
};

void BM_FirstFrame(benchmark::State& state) {
    std::string why;
    std::unique_ptr<presentation::BrowserEngine> engine = media::createBrowserEngine(why, true);
    if (!engine) {
        state.SkipWithError(("no web engine: " + why).c_str());
        return;
    }
    const std::filesystem::path page = std::filesystem::temp_directory_path() /
                                       ("kvr-browser-bench-" + std::to_string(getpid()) + ".html");
    std::ofstream(page) << "<html><body style='margin:0;background:#246'>"
                           "<h1 style='color:#fff'>Local page</h1><p>Text and a box:</p>"
                           "<div style='width:200px;height:100px;background:#c33'></div>"
                           "</body></html>";
    double firstMs = 0, slowestMs = 0, totalMs = 0;
    int views = 0;
    for (auto _ : state) {
        FirstPicture client;
        presentation::BrowserViewOptions options;
        options.width = kWidth;
        options.height = kHeight;
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<presentation::BrowserView> view = engine->createView(options, client);
        if (!view) {
            state.SkipWithError("the engine made no view");
            break;
        }
        view->load("file://" + page.string());
        while (!client.shown &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
            engine->pump();
            std::this_thread::sleep_for(
                std::chrono::milliseconds(presentation::kBrowserLoadPumpMs));
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (!client.shown) {
            state.SkipWithError("no picture within 60 s");
            break;
        }
        if (views++ == 0) firstMs = ms;
        slowestMs = std::max(slowestMs, ms);
        totalMs += ms;
        view.reset();
        engine->settle(200);
    }
    std::filesystem::remove(page);
    state.counters["first_view_ms"] = firstMs;
    state.counters["mean_ms"] = views > 0 ? totalMs / views : 0;
    state.counters["slowest_ms"] = slowestMs;
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_FrameIntoPage(benchmark::State& state) {
    // The engine's frame: BGRA bytes with an opaque alpha and rows padded as shared memory is.
    const int64_t stride = kWidth * 4 + 64;
    std::vector<uint8_t> shared(static_cast<size_t>(stride) * kHeight);
    for (size_t i = 0; i < shared.size(); ++i) shared[i] = static_cast<uint8_t>(i * 31 + 7);
    gfx::Surface picture, page(1024, 768);
    gfx::copyFrame32(shared.data(), kWidth, kHeight, stride, picture);
    timeAgainstBlit(state, page, picture, [&](gfx::Canvas& canvas) {
        const gfx::Frame32 frame{shared.data(), kWidth, kHeight, stride};
        canvas.bitBlt(100, 80, kWidth, kHeight, frame, 0, 0);
    });
}
BENCHMARK(BM_FrameIntoPage)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ViewIntoPage(benchmark::State& state) {
    std::string why;
    std::unique_ptr<presentation::BrowserEngine> engine = media::createBrowserEngine(why, true);
    if (!engine) {
        state.SkipWithError(("no web engine: " + why).c_str());
        return;
    }
    FirstPicture client;
    presentation::BrowserViewOptions options;
    options.width = kWidth;
    options.height = kHeight;
    std::unique_ptr<presentation::BrowserView> view = engine->createView(options, client);
    if (!view) {
        state.SkipWithError("the engine made no view");
        return;
    }
    view->load("data:text/html,<body style='background:#246'><h1>Page</h1></body>");
    const auto start = std::chrono::steady_clock::now();
    while (!client.shown && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        engine->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!client.shown) {
        state.SkipWithError("no picture within 60 s");
        return;
    }
    // A picture of the same size for the plain blit.
    gfx::Surface picture(kWidth, kHeight, 0x224466), page(1024, 768);
    timeAgainstBlit(state, page, picture, [&](gfx::Canvas& canvas) {
        view->drawPicture(canvas, 100, 80, kWidth, kHeight);
    });
}
BENCHMARK(BM_ViewIntoPage)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
