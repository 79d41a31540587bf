// Real streams through the engine. Fixtures are made at start: a WAV, the same sound as MP3
// (lame) and Ogg (oggenc), a tracker module, a MIDI file and a CD-folder track (a 48 kHz WAV,
// so it is resampled).
//   BM_SixStreams: 60 s of audio of the six mixed by the engine against the six decoders run
//     alone for the same 60 s, each brought to the mixer's rate, same run, CPU time ("ratio", goal
//     at most 1.2). The 48 kHz track's conversion to 44.1 kHz counts on the decoders' side (the
//     engine's own resampler, same settings): it is work any player does to play that file at
//     the device's rate, as the module and MIDI decoders do by rendering at 44.1 kHz and the
//     FFmpeg decoder with libswresample, all counted there. "ratioDecodersOnly" leaves it out.
//   BM_Mp3: a 5-minute MP3 through the engine against libmpg123 decoding it directly (goal at
//     most 1.1).
//   BM_PlayToFirstSample: device blocks pulled after Play until its first sample comes out
//     (goal: within one block, the device period).
#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "audio/decoder.h"
#include "audio/mix_format.h"
#include "audio/mixer.h"
#include "audio/resampler.h"
#include "audio/sound_engine.h"
#include "audio_test_util.h"

namespace {

using namespace kvr::audio;
namespace t = kvr::audio::test;

double cpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Fixtures {
    t::TempDir dir;
    std::vector<std::string> six;  // WAV, MP3, Ogg, module, MIDI, CD-folder track
    std::string longMp3;
    bool ok = true;

    Fixtures() {
        const std::string wav = dir.file("sine.wav"), track = dir.file("Track01.wav");
        t::writeSine(wav, 440, 60, 44100, 2);
        t::writeSine(track, 660, 60, 48000, 2);
        const std::string mp3 = dir.file("sine.mp3"), ogg = dir.file("sine.ogg");
        ok = t::encode("lame --quiet -b 128 " + wav + " " + mp3, mp3) &&
             t::encode("oggenc --quiet -q 4 -o " + ogg + " " + wav, ogg);
        const std::string mod = dir.file("tiny.mod"), mid = dir.file("tiny.mid");
        t::writeBytes(mod, t::tinyModule());
        t::writeBytes(mid, t::tinyMidi());
        six = {wav, mp3, ogg, mod, mid, track};
        const std::string longWav = dir.file("long.wav");
        longMp3 = dir.file("long.mp3");
        t::writeSine(longWav, 440, 300, 44100, 2);
        ok = ok && t::encode("lame --quiet -b 128 " + longWav + " " + longMp3, longMp3);
    }
};

Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

std::unique_ptr<Decoder> open(const std::string& path) {
    return openDecoder(path, DecoderOptions{}).decoder;
}

// Reads `seconds` of the decoder's sound at its own rate, starting again at its end; a stream at
// another rate than the mixer's is brought to it by the engine's resampler (its time is added to
// `resampling`).
void decodeAlone(Decoder& d, double seconds, double& resampling) {
    const int channels = std::max(1, d.info().channels);
    std::vector<float> buffer(4096 * static_cast<size_t>(channels));
    std::unique_ptr<Resampler> resampler;
    std::vector<float> stereo, resampled;
    if (d.info().sampleRate != kMixRate && channels <= 2) {
        resampler = std::make_unique<Resampler>(d.info().sampleRate);
        stereo.resize(4096 * 2);
        resampled.resize(8192 * 2);
    }
    const auto total = static_cast<int64_t>(seconds * d.info().sampleRate);
    for (int64_t done = 0; done < total;) {
        const long n = d.read(buffer.data(), 4096);
        if (n <= 0) {
            if (!d.seek(0)) return;
            continue;
        }
        done += n;
        if (!resampler) continue;
        const double t0 = cpuSeconds();
        const float* in = buffer.data();
        if (channels == 1) {
            for (long i = 0; i < n; ++i) stereo[i * 2] = stereo[i * 2 + 1] = buffer[i];
            in = stereo.data();
        }
        for (size_t fed = 0; fed < static_cast<size_t>(n);) {
            size_t used = 0;
            resampler->process(in + fed * 2, static_cast<size_t>(n) - fed, used, resampled.data(),
                               resampled.size() / 2);
            if (used == 0) break;
            fed += used;
        }
        resampling += cpuSeconds() - t0;
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::DoNotOptimize(resampled.data());
}

// Pulls `seconds` of mixed sound from the engine, a second at a time into one buffer (the
// device's buffer is not the engine's work).
void pullEngine(t::PulledDevice& device, double seconds) {
    std::vector<int16_t> second(static_cast<size_t>(kMixRate) * 2);
    for (int ms = 0; ms < static_cast<int>(seconds * 1000); ms += 1000) device.pullInto(second);
    benchmark::DoNotOptimize(second.data());
}

void BM_SixStreams(benchmark::State& state) {
    Fixtures& f = fixtures();
    if (!f.ok) return state.SkipWithError("fixtures could not be made (lame, oggenc)");
    constexpr double kSeconds = 60;
    double alone = 0, resampling = 0, mixed = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Decoder>> decoders;
        for (const auto& path : f.six) decoders.push_back(open(path));
        for (const auto& d : decoders)
            if (!d) return state.SkipWithError("a fixture did not open");
        double t0 = cpuSeconds();
        for (const auto& d : decoders) decodeAlone(*d, kSeconds, resampling);
        alone += cpuSeconds() - t0;  // the resampling included

        t::PulledDevice device;
        SoundEngine engine(device);
        std::string error;
        engine.start(error);
        for (const auto& path : f.six) {
            VoiceSettings s;
            s.loop = true;
            s.volume = 0.5f;
            engine.play(open(path), s);
        }
        t0 = cpuSeconds();
        pullEngine(device, kSeconds);
        mixed += cpuSeconds() - t0;
    }
    const double n = static_cast<double>(state.iterations()) * kSeconds;
    state.counters["aloneMsPerSecond"] = alone * 1000 / n;
    state.counters["resampleMsPerSecond"] = resampling * 1000 / n;
    state.counters["engineMsPerSecond"] = mixed * 1000 / n;
    state.counters["ratio"] = mixed / alone;
    state.counters["ratioDecodersOnly"] = mixed / (alone - resampling);
}
BENCHMARK(BM_SixStreams)->Unit(benchmark::kMillisecond)->Iterations(2);

// libmpg123 on its own: the whole file as the float samples the engine mixes. (Asking it for
// 16-bit samples would leave out work the engine cannot skip: it needs floats to add voices and
// apply gains, and turns only the mix into 16 bits.) The file is read through a 64 KiB stdio
// buffer, as the engine's decoder reads it: with libmpg123's own reading (a system call for
// every frame header and body) the library alone would be the slower of the two, and the ratio
// would hide what the engine adds.
mpg123_ssize_t readBuffered(void* file, void* buffer, size_t bytes) {
    const size_t got = std::fread(buffer, 1, bytes, static_cast<std::FILE*>(file));
    return got == 0 && std::ferror(static_cast<std::FILE*>(file))
               ? -1
               : static_cast<mpg123_ssize_t>(got);
}
off_t seekBuffered(void* file, off_t offset, int whence) {
    if (fseeko(static_cast<std::FILE*>(file), offset, whence) != 0) return -1;
    return ftello(static_cast<std::FILE*>(file));
}

void decodeMp3Direct(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return;
    std::setvbuf(file, nullptr, _IOFBF, 64 * 1024);
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (h == nullptr) {
        std::fclose(file);
        return;
    }
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_replace_reader_handle(h, readBuffered, seekBuffered, nullptr) != MPG123_OK ||
        mpg123_open_handle(h, file) != MPG123_OK) {
        mpg123_delete(h);
        std::fclose(file);
        return;
    }
    std::vector<unsigned char> buffer(64 * 1024);
    size_t done = 0;
    int rc = MPG123_OK;
    do {  // the first read announces the stream's format
        rc = mpg123_read(h, buffer.data(), buffer.size(), &done);
    } while (rc == MPG123_OK || rc == MPG123_NEW_FORMAT);
    benchmark::DoNotOptimize(buffer.data());
    mpg123_close(h);
    mpg123_delete(h);
    std::fclose(file);
}

// Argument 1: the engine opens the file in accurate mode (a scan for the exact length first, as
// projects ask by default); 0: the ordinary mode.
void BM_Mp3(benchmark::State& state) {
    Fixtures& f = fixtures();
    if (!f.ok) return state.SkipWithError("fixtures could not be made (lame)");
    DecoderOptions options;
    options.accurateMp3 = state.range(0) != 0;
    double direct = 0, engineTime = 0;
    for (auto _ : state) {
        double t0 = cpuSeconds();
        decodeMp3Direct(f.longMp3);
        direct += cpuSeconds() - t0;

        t0 = cpuSeconds();
        t::PulledDevice device;
        SoundEngine engine(device);
        std::string error;
        engine.start(error);
        engine.play(openDecoder(f.longMp3, options).decoder, VoiceSettings{});
        pullEngine(device, 300);
        engineTime += cpuSeconds() - t0;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["directMs"] = direct * 1000 / n;
    state.counters["engineMs"] = engineTime * 1000 / n;
    state.counters["ratio"] = engineTime / direct;
}
BENCHMARK(BM_Mp3)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PlayToFirstSample(benchmark::State& state) {
    Fixtures& f = fixtures();
    int blocks = 0;
    for (auto _ : state) {
        t::PulledDevice device;
        SoundEngine engine(device);
        std::string error;
        engine.start(error);
        device.pull(50);  // the device runs before the command
        engine.play(open(f.six[0]), VoiceSettings{});
        blocks = 0;
        for (bool heard = false; !heard && blocks < 100;) {
            ++blocks;
            const auto samples = device.pull(Mixer::kBlockFrames * 1000 / kMixRate);
            for (int16_t s : samples) heard = heard || s != 0;
        }
    }
    state.counters["blocksUntilSound"] = blocks;
    state.counters["periodMs"] = 1000.0 * Mixer::kBlockFrames / kMixRate;
}
BENCHMARK(BM_PlayToFirstSample)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
