// The mixer's own CPU time for one second of sound with six voices (the six playback slots),
// and the whole path with decoding and resampling. "realtime" is how many seconds of sound one
// second of CPU time mixes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio/decoder.h"
#include "audio/mix_format.h"
#include "audio/mixer.h"
#include "audio/sound_engine.h"
#include "audio/voice_stream.h"
#include "memory_decoder.h"

namespace {

using namespace kvr::audio;

// One second of a stereo sine at `rate` from memory: decoding costs nothing, so only what
// follows is measured.
std::unique_ptr<test::MemoryDecoder> sineDecoder(int rate) {
    std::vector<float> samples(static_cast<size_t>(rate) * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i)
        samples[i * 2] = samples[i * 2 + 1] = 0.2f * std::sin(static_cast<float>(i) * 0.1425f);
    return std::make_unique<test::MemoryDecoder>(std::move(samples), 2, rate);
}

// Six looping voices; the rings are refilled outside the timed part.
void BM_MixerSixVoices(benchmark::State& state) {
    Mixer mixer;
    std::vector<std::unique_ptr<VoiceStream>> streams;
    for (uint32_t i = 0; i < 6; ++i) {
        streams.push_back(std::make_unique<VoiceStream>(sineDecoder(kMixRate), true));
        streams.back()->fill();
        MixerCommand c;
        c.voice = i + 1;
        c.stream = streams.back().get();
        panGains(0.8f, -0.5f + 0.2f * static_cast<float>(i), c.left, c.right);
        mixer.send(c);
    }
    std::vector<int16_t> out(Mixer::kBlockFrames * 2);
    for (auto _ : state) {
        for (int done = 0; done < kMixRate; done += Mixer::kBlockFrames) {
            if (streams[0]->ring().readable() < Mixer::kBlockFrames) {
                state.PauseTiming();
                for (auto& s : streams) s->fill();
                state.ResumeTiming();
            }
            mixer.render(out.data(), Mixer::kBlockFrames);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixerSixVoices)->Unit(benchmark::kMillisecond);

// A device pulled by hand, as the headless clock pulls it.
class PulledDevice : public kvr::platform::AudioDevice {
public:
    bool open(const kvr::platform::AudioFormat& f, kvr::platform::AudioCallback cb,
              std::string&) override {
        format_ = f;
        callback_ = std::move(cb);
        return true;
    }
    void close() override { callback_ = nullptr; }
    bool isOpen() const override { return callback_ != nullptr; }
    kvr::platform::AudioFormat format() const override { return format_; }
    const char* name() const override { return "bench"; }
    bool pulledByClock() const override { return true; }
    void pull(int16_t* out, int frames) { callback_(out, frames); }

private:
    kvr::platform::AudioFormat format_;
    kvr::platform::AudioCallback callback_;
};

// The whole path: six voices at 48 kHz, resampled to 44.1 kHz and mixed.
void BM_EngineSixResampledVoices(benchmark::State& state) {
    PulledDevice device;
    SoundEngine engine(device);
    std::string error;
    engine.start(error);
    for (int i = 0; i < 6; ++i) {
        VoiceSettings s;
        s.loop = true;
        s.volume = 0.8f;
        engine.play(sineDecoder(48000), s);
    }
    std::vector<int16_t> out(Mixer::kBlockFrames * 2);
    for (auto _ : state) {
        for (int done = 0; done < kMixRate; done += Mixer::kBlockFrames)
            device.pull(out.data(), Mixer::kBlockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineSixResampledVoices)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
