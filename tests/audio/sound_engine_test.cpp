// The mixer through the engine, measured on what comes out: level, frequency, balance, silence
// after stop, loop continuation, end of stream, and the command queue under load.
#include "audio/sound_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

#include "audio/decoder.h"
#include "audio/mixer.h"
#include "audio_test_util.h"
#include "memory_decoder.h"

namespace kvr::audio {
namespace {

using test::Measure;
using test::measure;
using test::slice;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        sine_ = dir_.file("sine.wav");
        test::writeSine(sine_, 1000, 0.5);
        std::string error;
        ASSERT_TRUE(engine_.start(error)) << error;
    }
    std::unique_ptr<Decoder> sine() { return openDecoder(sine_, {}).decoder; }

    test::TempDir dir_;
    std::string sine_;
    test::PulledDevice device_;
    SoundEngine engine_{device_};
};

TEST_F(EngineTest, PlaysAtLevelAndFrequencyThenEnds) {
    VoiceId v = engine_.play(sine(), {});
    ASSERT_NE(v, 0u);
    auto out = device_.pull(700);
    Measure m = measure(slice(out, 0, 480));
    EXPECT_NEAR(m.left, 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_NEAR(m.right, m.left, 0.001);
    EXPECT_NEAR(m.hz, 1000, 5);
    EXPECT_EQ(measure(slice(out, 510, 700)).left, 0.0);  // silence after its end
    EXPECT_EQ(engine_.poll(), std::vector<VoiceId>{v});
    EXPECT_TRUE(engine_.ended(v));
    EXPECT_EQ(engine_.mixedFrames(v), 22050);
}

TEST_F(EngineTest, CollectKeepsTheEndsForPoll) {
    VoiceId ending = engine_.play(sine(), {});
    VoiceId stopped = engine_.play(sine(), {});
    device_.pull(100);
    engine_.stop(stopped);
    device_.pull(600);
    engine_.collect();  // lets go of the stopped voice, and sees the other one end
    EXPECT_TRUE(engine_.ended(ending));
    EXPECT_EQ(engine_.poll(), std::vector<VoiceId>{ending});
    EXPECT_TRUE(engine_.poll().empty());
}

TEST_F(EngineTest, VolumeAndPanShapeTheLevels) {
    struct Case {
        float volume, pan, left, right;
    } cases[] = {
        {0.5f, 0.0f, 0.5f, 0.5f}, {1.0f, -1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 1.0f},
        {1.0f, 0.5f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f},
    };
    const double full = 0.5 / std::sqrt(2.0);
    for (const Case& c : cases) {
        VoiceSettings s;
        s.volume = c.volume;
        s.pan = c.pan;
        VoiceId v = engine_.play(sine(), s);
        Measure m = measure(slice(device_.pull(300), 50, 300));
        EXPECT_NEAR(m.left, full * c.left, 0.01) << c.volume << " " << c.pan;
        EXPECT_NEAR(m.right, full * c.right, 0.01) << c.volume << " " << c.pan;
        engine_.stop(v);
    }
}

TEST_F(EngineTest, StopSilencesAtOnceAndGivesTheDecoderBack) {
    VoiceId v = engine_.play(sine(), {});
    device_.pull(100);
    auto decoder = engine_.stop(v);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(measure(device_.pull(100)).left, 0.0);
    EXPECT_TRUE(engine_.poll().empty());  // a stopped voice does not report an end
    EXPECT_EQ(engine_.stop(v), nullptr);
}

TEST_F(EngineTest, LoopContinuesWithoutAGap) {
    VoiceSettings s;
    s.loop = true;
    VoiceId v = engine_.play(sine(), s);
    auto out = device_.pull(1600);  // more than three times the file
    EXPECT_NEAR(measure(slice(out, 400, 1600)).left, 0.5 / std::sqrt(2.0), 0.01);
    // 1 kHz in a 0.5 s file: every pass ends where the next begins, so no sample is off the sine.
    for (size_t i = 1; i < out.size() / 2; ++i)
        ASSERT_LT(std::abs(out[i * 2] - out[(i - 1) * 2]), 2500) << "jump at frame " << i;
    EXPECT_TRUE(engine_.poll().empty());
    engine_.stop(v);
}

TEST_F(EngineTest, PauseHoldsThePosition) {
    VoiceId v = engine_.play(sine(), {});
    device_.pull(100);
    engine_.setPaused(v, true);
    EXPECT_EQ(measure(device_.pull(200)).left, 0.0);
    const int64_t held = engine_.mixedFrames(v);
    engine_.setPaused(v, false);
    device_.pull(100);
    EXPECT_EQ(engine_.mixedFrames(v), held + 4410);
}

TEST_F(EngineTest, ClipsOnlyAtTheEnd) {
    // Four full-level sines add up to twice full scale: the output is clipped, not wrapped.
    test::writeSine(sine_, 1000, 0.5, 44100, 1, 0.5);
    for (int i = 0; i < 4; ++i) engine_.play(sine(), {});
    auto out = device_.pull(100);
    int16_t peak = 0, low = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
        peak = std::max(peak, out[i]);
        low = std::min(low, out[i]);
    }
    EXPECT_EQ(peak, 32767);
    EXPECT_EQ(low, -32767);
}

TEST_F(EngineTest, ManyCommandsBetweenPullsAreAllApplied) {
    // Far more commands than the queue holds before the device pulls again.
    std::vector<VoiceId> voices;
    for (int i = 0; i < 40; ++i) voices.push_back(engine_.play(sine(), {}));
    for (int round = 0; round < 100; ++round)
        for (VoiceId v : voices) engine_.setGains(v, 0.01f, 0.0f);
    Measure m = measure(slice(device_.pull(100), 30, 100));  // after the first block's ramp
    EXPECT_NEAR(m.left, 40 * 0.01 * 0.5 / std::sqrt(2.0), 0.01);
}

TEST_F(EngineTest, NothingPlaysWithoutARunningEngine) {
    engine_.stop();
    EXPECT_EQ(engine_.play(sine(), {}), 0u);
    test::PulledDevice broken;
    broken.fail = true;
    SoundEngine other(broken);
    std::string error;
    EXPECT_FALSE(other.start(error));
    EXPECT_EQ(error, "no device here");
}

// Samples from memory at the mixer's rate, handed out in reads of uneven sizes so that the
// stream's chunks do not line up with the ring.
std::unique_ptr<test::MemoryDecoder> unevenDecoder(std::vector<float> samples, int channels) {
    auto decoder = std::make_unique<test::MemoryDecoder>(std::move(samples), channels);
    decoder->piece = [](int64_t position) { return 700 + static_cast<long>(position % 1111); };
    return decoder;
}

TEST_F(EngineTest, EverySampleReachesTheDeviceInOrder) {
    // Longer than a ring and looping: the chunks wrap around the ring at odd places.
    const int64_t frames = 50000;
    auto value = [](int64_t n) { return static_cast<int>((n * 7919) % 65535) - 32767; };
    for (int channels : {1, 2}) {
        std::vector<float> samples;
        for (int64_t n = 0; n < frames * channels; ++n)
            samples.push_back(static_cast<float>(value(n)) / 32767.0f);
        VoiceSettings s;
        s.loop = true;
        const VoiceId v = engine_.play(unevenDecoder(std::move(samples), channels), s);
        const std::vector<int16_t> out = device_.pull(2500);
        for (size_t f = 0; f < out.size() / 2; ++f) {
            const int64_t at = static_cast<int64_t>(f) % frames;
            const int left = value(at * channels), right = value(at * channels + channels - 1);
            ASSERT_EQ(out[f * 2], left) << channels << " channels, frame " << f;
            ASSERT_EQ(out[f * 2 + 1], right) << channels << " channels, frame " << f;
        }
        engine_.stop(v);
    }
}

TEST_F(EngineTest, DeviceSamplesAreClippedAndRoundedToEven) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Halves fall to the even neighbour; beyond full scale is full scale; NaN is silence.
    const std::pair<float, int16_t> cases[] = {
        {0.5f / 32767, 0},   {1.5f / 32767, 2},
        {2.5f / 32767, 2},   {-0.5f / 32767, 0},
        {-1.5f / 32767, -2}, {-2.5f / 32767, -2},
        {0.25f, 8192},       {1.0f, 32767},
        {1.5f, 32767},       {-1.0f, -32767},
        {-7.0f, -32767},     {inf, 32767},
        {-inf, -32767},      {nan, 0},
        {-0.0f, 0},          {0.75f, 24575},
    };
    // Each case at every place of a block (the fast path and the tail); a sweep of values
    // between them must round as lrint does.
    std::vector<float> samples;
    std::vector<int16_t> expected;
    for (int round = 0; round < 9; ++round)
        for (const auto& [in, out] : cases) {
            samples.push_back(in);
            expected.push_back(out);
        }
    for (int i = -40000; i <= 40000; ++i) {
        const float in = static_cast<float>(i) / 36000.0f;
        samples.push_back(in);
        expected.push_back(
            static_cast<int16_t>(std::lrint(std::clamp(in, -1.0f, 1.0f) * 32767.0f)));
    }
    if (samples.size() % 2) {
        samples.push_back(0);
        expected.push_back(0);
    }
    const size_t count = samples.size();
    engine_.play(unevenDecoder(std::move(samples), 2), {});
    const std::vector<int16_t> out = device_.pull(1000);
    ASSERT_GE(out.size(), count);
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(out[i], expected[i]) << "sample " << i;
}

// A device with a callback thread of its own, as SDL's: the decoder thread keeps the rings full.
class ThreadedDevice : public platform::AudioDevice {
public:
    ~ThreadedDevice() override { close(); }
    bool open(const platform::AudioFormat& wanted, platform::AudioCallback callback,
              std::string&) override {
        format_ = wanted;
        callback_ = std::move(callback);
        running_ = true;
        thread_ = std::thread([this] {
            std::vector<int16_t> block(2048);
            while (running_) {
                callback_(block.data(), 1024);
                {
                    std::lock_guard lock(mutex_);
                    captured_.insert(captured_.end(), block.begin(), block.end());
                }
                // About the pace of a real device (1024 frames are 23 ms).
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        return true;
    }
    void close() override {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    bool isOpen() const override { return running_; }
    platform::AudioFormat format() const override { return format_; }
    const char* name() const override { return "threaded"; }
    std::vector<int16_t> captured() {
        std::lock_guard lock(mutex_);
        return captured_;
    }

private:
    platform::AudioFormat format_;
    platform::AudioCallback callback_;
    std::atomic<bool> running_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<int16_t> captured_;
};

TEST(EngineThreads, RealTimeDeviceGetsEverySampleAndTheEnd) {
    test::TempDir dir;
    test::writeSine(dir.file("long.wav"), 1000, 1.5, 22050);  // resampled, longer than a ring
    ThreadedDevice device;
    SoundEngine engine(device);
    std::string error;
    ASSERT_TRUE(engine.start(error));
    const VoiceId v = engine.play(openDecoder(dir.file("long.wav"), {}).decoder, {});
    std::vector<VoiceId> ended;
    for (int i = 0; i < 400 && ended.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ended = engine.poll();
    }
    ASSERT_EQ(ended, std::vector<VoiceId>{v});
    engine.stop();
    std::vector<int16_t> out = device.captured();
    size_t sounding = 0;
    for (size_t i = 0; i < out.size(); i += 2) sounding += out[i] != 0;
    EXPECT_NEAR(static_cast<double>(sounding), 1.5 * 44100, 1.5 * 44100 * 0.01);
    EXPECT_NEAR(measure(slice(out, 100, 1400)).hz, 1000, 5);  // no gaps from underruns
}

TEST(Mixer, PanGains) {
    float l = 0, r = 0;
    panGains(0.8f, -2.0f, l, r);  // beyond full left is full left
    EXPECT_FLOAT_EQ(l, 0.8f);
    EXPECT_FLOAT_EQ(r, 0.0f);
}

}  // namespace
}  // namespace kvr::audio
