// The mixer's tap and what the audio visualization draws from: the newest frames in order, the
// spectrum of a sine peaking in its band at its amplitude, the 16-bit samples, and the units a
// display selects for the whole player.
#include "audio/visualization_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/mix_tap.h"
#include "audio/playback_service.h"
#include "audio_test_util.h"

namespace kvr::audio {
namespace {

// Produces the interleaved left/right layout that MixTap::write takes together with a frame count.
std::vector<float> stereo(std::initializer_list<std::pair<float, float>> frames) {
    std::vector<float> out;
    for (auto [l, r] : frames) {
        out.push_back(l);
        out.push_back(r);
    }
    return out;
}

TEST(MixTap, KeepsTheNewestFramesAsTheMeanOfBothSides) {
    MixTap tap;
    const std::vector<float> block = stereo({{1.0f, 0.0f}, {0.5f, 0.5f}, {-1.0f, -0.5f}});
    tap.write(block.data(), 3);
    // While the tap is disabled, write drops the block, so written() stays 0.
    EXPECT_EQ(tap.written(), 0u) << "a disabled tap costs nothing and keeps nothing";

    tap.setEnabled(true);
    tap.write(block.data(), 3);
    std::vector<float> out(5, 9.0f);
    // Five slots but only three frames written: the first two become 0, then come (1+0)/2=0.5,
    // (0.5+0.5)/2=0.5 and (-1-0.5)/2=-0.75, and the 9.0 filler shows that every slot is
    // overwritten.
    tap.copyLatest(out.data(), out.size());
    // Frames never written are silence; the newest come last.
    EXPECT_EQ(out, (std::vector<float>{0.0f, 0.0f, 0.5f, 0.5f, -0.75f}));
}

TEST(MixTap, WrapsAroundItsRing) {
    MixTap tap;
    tap.setEnabled(true);
    std::vector<float> block(2 * 1000);
    uint64_t frame = 0;
    // Write 3.5 rings' worth in uneven blocks; each frame holds its own number.
    while (frame < MixTap::kCapacity * 7 / 2) {
        for (size_t i = 0; i < 1000; ++i)
            block[i * 2] = block[i * 2 + 1] = static_cast<float>(frame + i);
        tap.write(block.data(), 1000);
        frame += 1000;
    }
    std::vector<float> out(MixTap::kCapacity);
    tap.copyLatest(out.data(), out.size());
    // After the loop, frame is the total number written, so the last kCapacity frames run from
    // frame - kCapacity up to frame - 1, oldest first.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], static_cast<float>(frame - MixTap::kCapacity + i)) << i;
    // reset empties the ring, so the next copy reads back silence.
    tap.reset();
    tap.copyLatest(out.data(), 4);
    EXPECT_EQ(std::count(out.begin(), out.begin() + 4, 0.0f), 4);
}

TEST(VisualizationSample, ScalesTruncatesAndLimits) {
    // Values are scaled by 32768, truncated toward zero and clamped: 1.0 would be 32768 and stops
    // at 32767, 0.99999 gives 32767.67 and becomes 32767, and -1.5/32768 gives -1.5 and becomes
    // -1.
    const std::pair<float, int16_t> cases[] = {
        {0.0f, 0},     {1.0f, 32767},   {-1.0f, -32768},   {2.0f, 32767},     {-3.0f, -32768},
        {0.5f, 16384}, {-0.5f, -16384}, {0.99999f, 32767}, {1.0f / 65536, 0}, {-1.5f / 32768, -1}};
    for (auto [in, out] : cases) EXPECT_EQ(visualizationSample(in), out) << in;
}

struct Source : ::testing::Test {
    test::TempDir dir;
    test::PulledDevice device;
    // The pulled device only advances audio when the test calls device.pull, so each check sees a
    // known amount of mixing.
    PlaybackService service{device, PlaybackHost{}, {}};
    VisualizationSource& source = service.visualization();

    void SetUp() override {
        // 1,000 Hz lies in band 1000 × 1024 / 44100 = 23.2.
        test::writeSine(dir.file("tone.wav"), 1000, 2.0, 44100, 1, 0.5);
        // The tone is mono with amplitude 0.5, and startEngine(1) must report 1.
        ASSERT_EQ(service.startEngine(1), 1);
    }
};

TEST_F(Source, SpectrumOfASinePeaksInItsBandAtItsAmplitude) {
    // Until selectUnits is called, no spectrum exists.
    EXPECT_EQ(source.spectrum(), nullptr) << "no unit selected yet";
    source.selectUnits(0);
    ASSERT_TRUE(service.playFile(dir.file("tone.wav"), false, true, false, false));
    device.pull(200);
    const float* spectrum = source.spectrum();
    ASSERT_NE(spectrum, nullptr);
    const float* peak = std::max_element(spectrum, spectrum + VisualizationSource::kSpectrumBands);
    // The peak must fall in band 23, the integer part of 23.2, with a height near the sine's 0.5,
    // while bands 0 and 100 stay near zero.
    EXPECT_EQ(peak - spectrum, 23);
    EXPECT_GT(*peak, 0.4f);
    EXPECT_LT(*peak, 0.55f);
    EXPECT_LT(spectrum[0], 0.01f);
    EXPECT_LT(spectrum[100], 0.01f);
}

TEST_F(Source, TheLastSelectionDecidesForTheWholePlayer) {
    ASSERT_TRUE(service.playFile(dir.file("tone.wav"), false, true, false, false));
    // Selecting 1 switches to the oscilloscope's units, so the spectrum is null even during
    // playback.
    source.selectUnits(1);
    EXPECT_EQ(source.spectrum(), nullptr) << "the oscilloscope's units are active";
    device.pull(100);
    const int16_t* block = source.sampleBlock();
    ASSERT_NE(block, nullptr);
    const int span = VisualizationSource::kBlockSamples + VisualizationSource::kSpareSamples;
    const auto [lo, hi] = std::minmax_element(block, block + span);
    EXPECT_LT(*lo, -15000);  // the sine's 0.5 reaches about 16,384
    EXPECT_GT(*hi, 15000);
    // This copy is compared after switching back to the spectrum's units.
    const std::vector<int16_t> held(block, block + span);

    source.selectUnits(0);
    EXPECT_NE(source.spectrum(), nullptr);
    // With unit 0 selected, further pulls must leave the sample block untouched.
    device.pull(7);
    block = source.sampleBlock();
    EXPECT_EQ(std::vector<int16_t>(block, block + span), held)
        << "without its unit the block keeps what it held";

    // Stopping the engine makes both accessors return null.
    service.stopEngine();
    EXPECT_EQ(source.spectrum(), nullptr);
    EXPECT_EQ(source.sampleBlock(), nullptr);
    // Because selectUnits(1) is ignored while the engine is stopped, unit 0 is still selected
    // after the restart and the spectrum comes back.
    source.selectUnits(1);  // ignored while the engine does not run
    ASSERT_EQ(service.startEngine(1), 1);
    EXPECT_NE(source.spectrum(), nullptr) << "the selection outlives a restart";
    block = source.sampleBlock();
    EXPECT_EQ(std::count(block, block + span, int16_t{0}), span) << "a restart starts silent";
}

}  // namespace
}  // namespace kvr::audio
