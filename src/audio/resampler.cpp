/*
 * Converts one stream's interleaved float stereo from its own rate to kMixRate with libsoxr at
 * high quality. A refused set-up leaves soxr_ null, which ok() then reports.
 */
#include "audio/resampler.h"

#include "audio/mix_format.h"

namespace kvr::audio {

Resampler::Resampler(int fromRate) {
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_ = soxr_create(fromRate, kMixRate, 2, &error, &io, &quality, nullptr);
    if (error) soxr_ = nullptr;
}

Resampler::~Resampler() {
    if (soxr_) soxr_delete(soxr_);
}

size_t Resampler::process(const float* in, size_t frames, size_t& used, float* out, size_t room) {
    size_t made = 0;
    used = 0;
    // A null input is passed as zero frames, which tells libsoxr to drain the samples its filter
    // still holds.
    soxr_process(soxr_, in, in ? frames : 0, &used, out, room, &made);
    return made;
}

}  // namespace kvr::audio
