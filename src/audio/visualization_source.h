// What the audio visualization objects draw from, one for the whole player and shared by all of
// them: the spectrum of the newest mixed sound (an FFT of the mixer's tap, made on the player's
// thread when a display asks) and the oscilloscope's block of 16-bit samples.
//
// Two units can be active, as a display selects them: the spectrum unit for the analyser and
// the sample unit for the oscilloscope; selecting one deactivates the other, for the whole
// player. The mixer's tap writes while either is active. The block of samples is copied from
// the tap only while the sample unit is active; otherwise it keeps what it last held.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kvr::audio {

class SoundEngine;

class VisualizationSource {
public:
    // The spectrum: kSpectrumBands values, band n around n × 44,100 / kFftSize Hz; a sine of
    // amplitude A (full scale 1) reads about A in its band.
    static constexpr int kFftSize = 1024;
    static constexpr int kSpectrumBands = kFftSize / 2;
    // The oscilloscope's block: kBlockSamples samples of one mixing step, followed by
    // kSpareSamples more (the frames mixed just after it).
    static constexpr int kBlockSamples = 1024;
    static constexpr int kSpareSamples = 16;

    explicit VisualizationSource(SoundEngine& engine);
    ~VisualizationSource();
    VisualizationSource(const VisualizationSource&) = delete;
    VisualizationSource& operator=(const VisualizationSource&) = delete;

    bool engineRunning() const;

    // Activates the spectrum unit for display type `type` other than 1, else the sample unit;
    // nothing while the engine does not run. The selection outlives an engine restart.
    void selectUnits(int type);
    bool spectrumActive() const { return spectrumActive_; }
    bool samplesActive() const { return samplesActive_; }

    // The spectrum of the newest kFftSize mixed frames; null when the engine does not run or the
    // spectrum unit is not active.
    const float* spectrum();
    // kBlockSamples + kSpareSamples samples, oldest first; null when the engine does not run.
    const int16_t* sampleBlock();

    // The engine stopped: the block of samples is silence again.
    void engineStopped() { block_.fill(0); }

    // Whether sound was playing at the last refresh of any display (shared by all of them).
    bool playingFlag = false;

private:
    void applyTap();

    SoundEngine& engine_;
    bool spectrumActive_ = false;
    bool samplesActive_ = false;
    std::vector<float> frames_;  // scratch: the newest frames from the tap
    std::vector<float> window_;  // Hann window, and its sum
    float windowSum_ = 1.0f;
    std::array<float, kSpectrumBands> spectrum_{};
    std::array<int16_t, kBlockSamples + kSpareSamples> block_{};
    struct FftState;
    std::unique_ptr<FftState> fft_;
};

// A mixed sample (full scale ±1) as the oscilloscope's 16-bit sample: scaled, truncated and
// limited to −32768..32767.
int16_t visualizationSample(float mixed);

}  // namespace kvr::audio
