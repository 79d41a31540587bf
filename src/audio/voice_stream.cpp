#include "audio/voice_stream.h"

#include <algorithm>

#include "audio/mix_format.h"

namespace kvr::audio {

namespace {
constexpr long kChunk = 2048;  // decoder frames per step
}  // namespace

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
    const int rate = decoder_->info().sampleRate;
    if (rate != kMixRate) {
        resampler_ = std::make_unique<Resampler>(rate);
        if (!resampler_->ok()) {
            done_ = true;
            ring_.finish();
            return;
        }
        if (channels_ != 2) stereo_.resize(static_cast<size_t>(kChunk) * 2);
    } else {
        out_.resize(static_cast<size_t>(kChunk) * 2);  // a chunk where the ring wraps around
    }
}

VoiceStream::~VoiceStream() = default;

void VoiceStream::toStereo(const float* in, float* out, long frames) const {
    const size_t n = static_cast<size_t>(frames);
    if (channels_ == 1) {
        for (size_t i = 0; i < n; ++i) out[i * 2] = out[i * 2 + 1] = in[i];
    } else if (channels_ == 2) {
        std::copy(in, in + n * 2, out);
    } else {
        // Of more than two channels, the first two (front left and right).
        const size_t c = static_cast<size_t>(channels_);
        for (size_t i = 0; i < n; ++i) {
            out[i * 2] = in[i * c];
            out[i * 2 + 1] = in[i * c + 1];
        }
    }
}

long VoiceStream::replay(float* out) {
    const size_t c = static_cast<size_t>(channels_);
    const size_t passFrames = loopPass_.size() / c;
    size_t got = 0;
    while (got < static_cast<size_t>(kChunk)) {
        const size_t n = std::min(static_cast<size_t>(kChunk) - got, passFrames - replayFrame_);
        std::copy_n(loopPass_.begin() + static_cast<ptrdiff_t>(replayFrame_ * c), n * c,
                    out + got * c);
        got += n;
        replayFrame_ += n;
        if (replayFrame_ == passFrames) replayFrame_ = 0;
    }
    return static_cast<long>(got);
}

long VoiceStream::readDecoder(float* out) {
    if (decoderDone_) return 0;
    if (replaying_) return replay(out);
    long got = decoder_->read(out, kChunk);
    const size_t c = static_cast<size_t>(channels_);
    if (got > 0 && keepingPass_) {
        if (loopPass_.size() / c + static_cast<size_t>(got) <= kRingFrames) {
            loopPass_.insert(loopPass_.end(), out, out + static_cast<size_t>(got) * c);
        } else {
            keepingPass_ = false;  // too long to keep: it loops through the decoder
            std::vector<float>().swap(loopPass_);
        }
    }
    if (got <= 0 && loop_) {
        // A looping sound starts again at its end (a sound with nothing in it does not loop).
        if (keepingPass_ && !loopPass_.empty()) {
            keepingPass_ = false;
            replaying_ = true;
            replayFrame_ = 0;
            return replay(out);
        }
        if (decoder_->seek(0)) got = decoder_->read(out, kChunk);
    }
    if (got <= 0) {
        got = 0;
        decoderDone_ = true;
    }
    return got;
}

bool VoiceStream::decodeChunk() {
    outFrames_ = 0;
    outPos_ = 0;
    const long got = readDecoder(in_.data());
    if (got == 0) return false;
    toStereo(in_.data(), out_.data(), got);
    outFrames_ = static_cast<size_t>(got);
    return true;
}

bool VoiceStream::decodeIntoRing() {
    size_t room = 0;
    float* span = ring_.writeSpan(room);
    if (room < static_cast<size_t>(kChunk)) return false;
    const long got = readDecoder(channels_ == 2 ? span : in_.data());
    if (got == 0) return false;
    if (channels_ != 2) toStereo(in_.data(), span, got);
    ring_.commit(static_cast<size_t>(got));
    return true;
}

void VoiceStream::fill() {
    if (done_) return;
    if (resampler_) {
        fillResampled();
        return;
    }
    for (;;) {
        const size_t pending = outFrames_ - outPos_;
        if (pending > 0) {
            outPos_ += ring_.write(out_.data() + outPos_ * 2, pending);
            if (outPos_ < outFrames_) return;  // the ring is full
        }
        // The decoder writes straight into the ring, a whole chunk at a time; the chunk waits
        // until the ring has room for all of it.
        if (ring_.writable() < static_cast<size_t>(kChunk) && !decoderDone_) return;
        if (decodeIntoRing()) continue;
        if (!decodeChunk()) {
            done_ = true;
            ring_.finish();
            return;
        }
    }
}

void VoiceStream::fillResampled() {
    for (;;) {
        size_t room = 0;
        float* span = ring_.writeSpan(room);
        if (room == 0) return;  // the ring is full
        if (inLeft_ == 0 && !decoderDone_) {
            const long got = readDecoder(in_.data());
            const float* stereo = in_.data();
            if (got > 0 && channels_ != 2) {
                toStereo(in_.data(), stereo_.data(), got);
                stereo = stereo_.data();
            }
            resampleIn_ = stereo;
            inLeft_ = static_cast<size_t>(got);
        }
        // The resampler writes into the ring where it has room; at the end (nothing more from
        // the decoder) each call flushes what the filter still holds, until nothing comes out.
        const bool ending = decoderDone_ && inLeft_ == 0;
        size_t used = 0;
        const size_t made =
            resampler_->process(ending ? nullptr : resampleIn_, inLeft_, used, span, room);
        ring_.commit(made);
        resampleIn_ += used * 2;
        inLeft_ -= used;
        if (made == 0 && (ending || used == 0)) {
            if (!ending) return;  // nothing taken or made: the next fill tries again
            done_ = true;
            ring_.finish();
            return;
        }
    }
}

}  // namespace kvr::audio
