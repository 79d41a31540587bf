// A decoder for the sound tests and benchmarks: samples held in memory, handed out in reads of
// a chosen size, with its rewinds counted. Decoding costs nothing, so a benchmark through it
// measures only what follows the decoder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "audio/decoder.h"
#include "audio/mix_format.h"

namespace kvr::audio::test {

class MemoryDecoder : public Decoder {
public:
    // `samples` interleaved, `channels` per frame.
    MemoryDecoder(std::vector<float> samples, int channels, int rate = kMixRate)
        : samples_(std::move(samples)) {
        info_.sampleRate = rate;
        info_.channels = channels;
        info_.frames = static_cast<int64_t>(samples_.size()) / channels;
        info_.format = "memory";
    }

    // The most frames one read gives at a position; unset, as many as asked.
    std::function<long(int64_t position)> piece;
    // Counts every seek when set.
    int* seeks = nullptr;

    const StreamInfo& info() const override { return info_; }
    long read(float* out, long frames) override {
        long n = std::min<int64_t>(frames, info_.frames - position_);
        if (piece) n = std::min(n, piece(position_));
        if (n <= 0) return 0;
        std::copy_n(samples_.begin() + position_ * info_.channels, n * info_.channels, out);
        position_ += n;
        return n;
    }
    bool seek(int64_t frame) override {
        if (seeks != nullptr) ++*seeks;
        position_ = frame;
        return true;
    }

private:
    std::vector<float> samples_;
    StreamInfo info_;
    int64_t position_ = 0;
};

}  // namespace kvr::audio::test
