/*
 * Turns the mixer's tap into a Hann-windowed real FFT spectrum and a 16-bit sample block, both
 * computed on the calling thread when a display asks. Selecting a unit switches the tap on, and a
 * failed FFT allocation only makes spectrum() return null until a later call succeeds.
 */
#include "audio/visualization_source.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/sound_engine.h"

namespace kvr::audio {

struct VisualizationSource::FftState {
    kiss_fftr_cfg cfg = nullptr;
    std::vector<kiss_fft_cpx> bins;
    ~FftState() {
        if (cfg != nullptr) kiss_fftr_free(cfg);
    }
};

// For example, 0.5 gives 16384, 1.0 scales to 32768 and is held at 32767, −1.0 gives −32768, and
// −0.00001 truncates to 0.
int16_t visualizationSample(float mixed) {
    const float scaled = mixed * 32768.0f;
    if (!(scaled > -32768.0f)) return -32768;  // NaN counts as the bottom
    if (scaled >= 32767.0f) return 32767;
    return static_cast<int16_t>(scaled);  // truncation toward zero
}

// frames_ holds max(1024, 1040) = 1040 floats, enough for both the FFT input and the
// oscilloscope's full copy.
VisualizationSource::VisualizationSource(SoundEngine& engine)
    : engine_(engine),
      frames_(static_cast<size_t>(std::max(kFftSize, kBlockSamples + kSpareSamples))),
      window_(static_cast<size_t>(kFftSize)) {
    double sum = 0;
    for (int i = 0; i < kFftSize; ++i) {
        // Uses i/(N−1), so the window is zero at both ends; the sum comes to 511.5 for 1024
        // points.
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (kFftSize - 1));
        window_[static_cast<size_t>(i)] = static_cast<float>(w);
        sum += w;
    }
    windowSum_ = static_cast<float>(sum);
}

VisualizationSource::~VisualizationSource() {
    // The mixer outlives the source only when the engine does; leave the tap off behind us.
    engine_.mixer().tap().setEnabled(false);
}

bool VisualizationSource::engineRunning() const { return engine_.running(); }

void VisualizationSource::applyTap() {
    engine_.mixer().tap().setEnabled(spectrumActive_ || samplesActive_);
}

void VisualizationSource::selectUnits(int type) {
    if (!engineRunning()) return;
    spectrumActive_ = type != 1;
    samplesActive_ = type == 1;
    applyTap();
}

const float* VisualizationSource::spectrum() {
    if (!engineRunning() || !spectrumActive_) return nullptr;
    applyTap();  // after a restart of the engine
    if (!fft_) {
        auto state = std::make_unique<FftState>();
        state->cfg = kiss_fftr_alloc(kFftSize, 0, nullptr, nullptr);
        // On failure the state is freed here, so the next call tries the allocation again.
        if (state->cfg == nullptr) return nullptr;
        state->bins.resize(static_cast<size_t>(kFftSize / 2 + 1));
        fft_ = std::move(state);
    }
    engine_.mixer().tap().copyLatest(frames_.data(), static_cast<size_t>(kFftSize));
    for (size_t i = 0; i < static_cast<size_t>(kFftSize); ++i) frames_[i] *= window_[i];
    kiss_fftr(fft_->cfg, frames_.data(), fft_->bins.data());
    // Amplitude per band: a sine's peak reads its amplitude (both halves of the spectrum count,
    // the window's gain is taken out).
    for (size_t k = 0; k < static_cast<size_t>(kSpectrumBands); ++k) {
        const kiss_fft_cpx c = fft_->bins[k];
        const float magnitude = std::sqrt(c.r * c.r + c.i * c.i);
        // A sine of amplitude 0.5 peaks near 0.5 × 511.5 / 2 ≈ 127.9 after windowing, and 127.9 ×
        // 2 / 511.5 ≈ 0.5.
        spectrum_[k] = magnitude * (k == 0 ? 1.0f : 2.0f) / windowSum_;
    }
    return spectrum_.data();
}

const int16_t* VisualizationSource::sampleBlock() {
    if (!engineRunning()) return nullptr;
    // While the sample unit is off, block_ is not refreshed and the last copy is returned
    // unchanged.
    if (samplesActive_) {
        applyTap();
        const size_t count = block_.size();
        engine_.mixer().tap().copyLatest(frames_.data(), count);
        for (size_t i = 0; i < count; ++i) block_[i] = visualizationSample(frames_[i]);
    }
    return block_.data();
}

}  // namespace kvr::audio
