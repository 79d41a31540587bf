// Fixtures and measurements for the sound tests: sound files written at test time, a device
// the test pulls by hand, and the level, frequency and balance of what came out.
#pragma once

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/services.h"

namespace kvr::audio::test {

namespace fs = std::filesystem;

// A fresh folder, removed with the object.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/kvr-audio-XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// A sine wave of `hz` at `amplitude` written as 16-bit WAV.
inline void writeSine(const std::string& path, double hz, double seconds, int rate = 44100,
                      int channels = 1, double amplitude = 0.5) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    const auto frames = static_cast<size_t>(seconds * rate);
    std::vector<float> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                static_cast<float>(amplitude *
                                   std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    sf_writef_float(f, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(f);
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool haveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// Runs an encoder command line; true when it made `out`.
inline bool encode(const std::string& command, const std::string& out) {
    return std::system((command + " > /dev/null 2>&1").c_str()) == 0 && fs::exists(out);
}

// A tiny four-channel ProTracker module: one looping square-wave sample and one pattern whose
// first row plays it on channel 1 (C-2); the song is one pattern long (about 7.7 s).
inline std::string tinyModule() {
    std::string m(1084, '\0');
    m.replace(0, 4, "tiny");
    // Sample 1 header at 20: name (22), length in words, finetune, volume, loop start, loop length.
    const size_t h = 20;
    m[h + 22] = 0;
    m[h + 23] = 16;  // 32 bytes
    m[h + 25] = 64;
    m[h + 28] = 0;
    m[h + 29] = 16;  // loop the whole sample
    for (int s = 1; s < 31; ++s) m[20 + 30 * static_cast<size_t>(s) + 29] = 1;  // empty: loop 1
    m[950] = 1;                                                                 // song length
    m[951] = 0;
    m.replace(1080, 4, "M.K.");
    std::string pattern(1024, '\0');
    pattern[0] = 0x01;  // sample high nibble 0, period 428 (0x1AC)
    pattern[1] = static_cast<char>(0xAC);
    pattern[2] = 0x10;  // sample 1, no effect
    m += pattern;
    for (int i = 0; i < 32; ++i) m += static_cast<char>(i < 16 ? 100 : -100);
    return m;
}

// A MIDI file (format 0) that plays A4 for one beat at 120 beats per minute.
inline std::string tinyMidi() {
    const std::string track = std::string("\x00\xC0\x00", 3) + std::string("\x00\x90\x45\x64", 4) +
                              std::string("\x60\x80\x45\x00", 4) +
                              std::string("\x00\xFF\x2F\x00", 4);
    std::string m("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14);
    m += "MTrk";
    m += std::string(3, '\0') + static_cast<char>(track.size());
    return m + track;
}

// A device the test pulls by hand, as the headless clock does; it keeps what it got.
class PulledDevice : public platform::AudioDevice {
public:
    bool open(const platform::AudioFormat& wanted, platform::AudioCallback callback,
              std::string& error) override {
        if (fail) {
            error = "no device here";
            return false;
        }
        format_ = wanted;
        callback_ = std::move(callback);
        return true;
    }
    void close() override { callback_ = nullptr; }
    bool isOpen() const override { return callback_ != nullptr; }
    platform::AudioFormat format() const override { return format_; }
    const char* name() const override { return "test"; }
    bool pulledByClock() const override { return true; }

    // Pulls `ms` of sound; returns the interleaved stereo samples.
    std::vector<int16_t> pull(int ms) {
        std::vector<int16_t> out(static_cast<size_t>(ms * 44100 / 1000) * 2, 0);
        pullInto(out);
        return out;
    }
    // Pulls as many frames as `out` holds, in blocks of at most 1024 frames.
    void pullInto(std::vector<int16_t>& out) {
        const int frames = static_cast<int>(out.size() / 2);
        for (int done = 0; done < frames && callback_;) {
            const int n = std::min(1024, frames - done);
            callback_(out.data() + static_cast<size_t>(done) * 2, n);
            done += n;
        }
    }

    bool fail = false;

private:
    platform::AudioFormat format_;
    platform::AudioCallback callback_;
};

struct Measure {
    double left = 0, right = 0;  // RMS level, 1.0 = full scale
    double hz = 0;               // from the left channel's zero crossings
};

inline Measure measure(const std::vector<int16_t>& s) {
    Measure m;
    const size_t frames = s.size() / 2;
    if (frames == 0) return m;
    double l = 0, r = 0;
    int crossings = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double a = s[i * 2] / 32768.0, b = s[i * 2 + 1] / 32768.0;
        l += a * a;
        r += b * b;
        if (i > 0 && (s[(i - 1) * 2] < 0) != (s[i * 2] < 0)) ++crossings;
    }
    m.left = std::sqrt(l / static_cast<double>(frames));
    m.right = std::sqrt(r / static_cast<double>(frames));
    m.hz = crossings / 2.0 / (static_cast<double>(frames) / 44100.0);
    return m;
}

inline std::vector<int16_t> slice(const std::vector<int16_t>& s, int fromMs, int toMs) {
    const size_t a = static_cast<size_t>(fromMs) * 441 / 10 * 2,
                 b = static_cast<size_t>(toMs) * 441 / 10 * 2;
    return std::vector<int16_t>(s.begin() + static_cast<long>(std::min(a, s.size())),
                                s.begin() + static_cast<long>(std::min(b, s.size())));
}

}  // namespace kvr::audio::test
