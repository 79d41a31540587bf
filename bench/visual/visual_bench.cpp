// One refresh of a 400 × 200 Audio visualization object while a tone plays, as its timer runs
// it: the analyser takes the spectrum of the newest mixed sound (a real FFT of 1,024 frames,
// 512 bands) and draws its bars; the oscilloscope copies its block of samples and draws the
// trace. The sound is mixed once beforehand, so only the object's own work is timed.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/playback_service.h"
#include "audio_test_util.h"
#include "presentation/visualization_display.h"

namespace {

using namespace kvr;

struct Playing {
    audio::test::TempDir dir;
    audio::test::PulledDevice device;
    audio::PlaybackService service{device, audio::PlaybackHost{}, {}};
    bool ok = false;

    Playing() {
        const std::string tone = dir.file("tone.wav");
        audio::test::writeSine(tone, 1000, 2.0, 44100, 1, 0.5);
        ok = service.startEngine(1) == 1 && service.playFile(tone, true, true, false, false);
    }
};

document::ObjectRecord visualizationObject(int type) {
    document::ObjectRecord o;
    o.rect = {0, 0, 400, 200};
    o.styleA = type;
    o.styleB = 50;
    o.param3 = 0;
    o.param4 = 44;  // bands 0 to 511
    o.colour1 = 0x000000;
    o.colour2 = 0x00FF00;
    o.colour3 = 0x0000FF;
    return o;
}

void refreshFrames(benchmark::State& state, int type) {
    Playing p;
    if (!p.ok) {
        state.SkipWithError("the engine did not start");
        return;
    }
    presentation::VisualizationDisplay display(visualizationObject(type), &p.service);
    p.device.pull(200);  // the tap holds the tone from here on
    bool changed = true;
    for (auto _ : state) {
        changed = display.refresh(&p.service) && changed;
        benchmark::DoNotOptimize(display.picture().data());
    }
    if (!changed) state.SkipWithError("a refresh drew nothing");
    state.SetItemsProcessed(state.iterations());
}

void BM_AnalyserFrame(benchmark::State& state) { refreshFrames(state, 0); }
void BM_OscilloscopeFrame(benchmark::State& state) { refreshFrames(state, 1); }

// The analyser's drawing alone at its most costly: every band at full scale, so every column
// is a bar of the picture's height less one row.
void BM_AnalyserDrawFullBars(benchmark::State& state) {
    gfx::Surface picture(400, 200);
    const presentation::VisualizationColours colours{0x000000, 0x00FF00, 0x0000FF};
    const std::vector<float> spectrum(512, 1.0f);
    for (auto _ : state) {
        presentation::drawAnalyser(picture, colours, 0, 511, spectrum);
        benchmark::DoNotOptimize(picture.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_AnalyserFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnalyserDrawFullBars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OscilloscopeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
