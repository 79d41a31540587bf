#include "audio/voice_stream.h"

#include <algorithm>

#include "audio/mix_format.h"

namespace kvr::audio {

namespace {
constexpr long kChunk = 2048;  // decoder frames per step
}

VoiceStream::VoiceStream(std::unique_ptr<Decoder> decoder, bool loop)
    : decoder_(std::move(decoder)),
      loop_(loop),
      channels_(decoder_ ? decoder_->info().channels : 0),
      ring_(kRingFrames),
      keepingPass_(loop) {
    if (!decoder_ || channels_ < 1) {
        done_ = true;
        ring_.finish();
        return;
    }
    in_.resize(static_cast<size_t>(kChunk) * static_cast<size_t>(channels_));
    stereo_.resize(static_cast<size_t>(kChunk) * 2);
    const int rate = decoder_->info().sampleRate;
    if (rate != kMixRate) {
        soxr_error_t error = nullptr;
        soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        soxr_ = soxr_create(rate, kMixRate, 2, &error, &io, &quality, nullptr);
        if (error) {
            soxr_ = nullptr;
            done_ = true;
            ring_.finish();
        }
    }
}

VoiceStream::~VoiceStream() {
    if (soxr_) soxr_delete(soxr_);
}

void VoiceStream::toStereo(long frames) {
    const size_t n = static_cast<size_t>(frames);
    if (channels_ == 1) {
        for (size_t i = 0; i < n; ++i) stereo_[i * 2] = stereo_[i * 2 + 1] = in_[i];
    } else {
        // Two channels as they are; of more, the first two (front left and right).
        const size_t c = static_cast<size_t>(channels_);
        for (size_t i = 0; i < n; ++i) {
            stereo_[i * 2] = in_[i * c];
            stereo_[i * 2 + 1] = in_[i * c + 1];
        }
    }
}

long VoiceStream::replay() {
    const size_t c = static_cast<size_t>(channels_);
    const size_t passFrames = loopPass_.size() / c;
    size_t got = 0;
    while (got < static_cast<size_t>(kChunk)) {
        const size_t n = std::min(static_cast<size_t>(kChunk) - got, passFrames - replayFrame_);
        std::copy_n(loopPass_.begin() + static_cast<ptrdiff_t>(replayFrame_ * c), n * c,
                    in_.begin() + static_cast<ptrdiff_t>(got * c));
        got += n;
        replayFrame_ += n;
        if (replayFrame_ == passFrames) replayFrame_ = 0;
    }
    return static_cast<long>(got);
}

long VoiceStream::readSource() {
    if (replaying_) return replay();
    long got = decoder_->read(in_.data(), kChunk);
    const size_t c = static_cast<size_t>(channels_);
    if (got > 0 && keepingPass_) {
        if (loopPass_.size() / c + static_cast<size_t>(got) <= kRingFrames) {
            loopPass_.insert(loopPass_.end(), in_.begin(),
                             in_.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(got) * c));
        } else {
            keepingPass_ = false;  // too long to keep: it loops through the decoder
            std::vector<float>().swap(loopPass_);
        }
    }
    if (got > 0 || !loop_) return got;
    // A looping sound starts again at its end (a sound with nothing in it does not loop).
    if (keepingPass_ && !loopPass_.empty()) {
        keepingPass_ = false;
        replaying_ = true;
        replayFrame_ = 0;
        return replay();
    }
    return decoder_->seek(0) ? decoder_->read(in_.data(), kChunk) : 0;
}

bool VoiceStream::decodeChunk() {
    out_.clear();
    outPos_ = 0;
    long got = 0;
    if (!decoderDone_) {
        got = readSource();
        if (got <= 0) {
            got = 0;
            decoderDone_ = true;
        }
    }
    if (!soxr_) {
        if (got == 0) return false;
        toStereo(got);
        out_.assign(stereo_.begin(), stereo_.begin() + got * 2);
        return true;
    }
    // Through the resampler. At the end, one call per chunk flushes what it still holds, until
    // nothing more comes out.
    toStereo(got);
    const size_t room = static_cast<size_t>(kChunk) * 8 + 256;
    size_t fed = 0;
    for (;;) {
        const size_t start = out_.size();
        out_.resize(start + room * 2);
        size_t used = 0, made = 0;
        const float* input = decoderDone_ ? nullptr : stereo_.data() + fed * 2;
        const size_t left = decoderDone_ ? 0 : static_cast<size_t>(got) - fed;
        soxr_process(soxr_, input, left, &used, out_.data() + start, room, &made);
        out_.resize(start + made * 2);
        fed += used;
        if (decoderDone_ || fed >= static_cast<size_t>(got) || (used == 0 && made == 0)) break;
    }
    return !(decoderDone_ && out_.empty());
}

void VoiceStream::fill() {
    if (done_) return;
    for (;;) {
        const size_t pending = out_.size() / 2 - outPos_;
        if (pending > 0) {
            outPos_ += ring_.write(out_.data() + outPos_ * 2, pending);
            if (outPos_ * 2 < out_.size()) return;  // the ring is full
        }
        if (ring_.writable() == 0) return;
        if (!decodeChunk()) {
            done_ = true;
            ring_.finish();
            return;
        }
    }
}

}  // namespace kvr::audio
