// The conversion of a stream's stereo from its own rate to the mixer's: libsoxr's high quality,
// interleaved float on both sides, set up once per stream. One object per stream (it keeps the
// filter's history, so a looping stream runs on without a gap).
#pragma once

#include <soxr.h>

#include <cstddef>

namespace kvr::audio {

class Resampler {
public:
    explicit Resampler(int fromRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // False when libsoxr refused the rates.
    bool ok() const { return soxr_ != nullptr; }
    // Takes what it can of `frames` stereo frames at `in` (`used` is set to how many) and writes
    // at most `room` frames to `out`; returns how many it wrote. A null `in` says the stream has
    // ended: each call then writes what the filter still holds, until it returns 0.
    size_t process(const float* in, size_t frames, size_t& used, float* out, size_t room);

private:
    soxr_t soxr_ = nullptr;
};

}  // namespace kvr::audio
