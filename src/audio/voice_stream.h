// One playing sound on its way to the mixer: its decoder, the conversion to the mixer's stereo
// at the mixer's rate (the resampler when the rates differ), looping, and the ring the mixer reads.
// fill() runs on the producer side only (the decoder thread, or the player's thread when the
// clock pulls the mixer); the mixer only reads the ring and counts what it took.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/decoder.h"
#include "audio/resampler.h"
#include "audio/sample_ring.h"

namespace kvr::audio {

class VoiceStream {
public:
    // Room for about three quarters of a second at the mixer's rate.
    static constexpr size_t kRingFrames = 32768;

    VoiceStream(std::unique_ptr<Decoder> decoder, bool loop);
    ~VoiceStream();
    VoiceStream(const VoiceStream&) = delete;
    VoiceStream& operator=(const VoiceStream&) = delete;

    // Decodes until the ring is full or the stream has ended (then the ring is finished).
    void fill();
    SampleRing& ring() { return ring_; }
    // The decoder back, once the stream is out of the producer's hands.
    std::unique_ptr<Decoder> takeDecoder() { return std::move(decoder_); }

    // Frames the mixer has taken from the ring (written by the mixer, read by the player).
    std::atomic<int64_t> mixedFrames{0};

private:
    // Reads one chunk from the decoder into `out` (starting again at the end when looping);
    // 0 when nothing more will come.
    long readDecoder(float* out);
    // Writes the next kChunk frames of the kept first pass into `out`, round and round.
    long replay(float* out);
    // At the mixer's rate: decodes one chunk into `out_`; false when nothing more will come.
    bool decodeChunk();
    // At another rate: decodes and resamples straight into the ring until it is full or the
    // stream has ended.
    void fillResampled();
    // At the mixer's rate: decodes one chunk straight into the ring when a whole chunk fits
    // there without wrapping; false when it did not (nothing was read) or the decoder is done.
    bool decodeIntoRing();
    void toStereo(const float* in, float* out, long frames) const;

    std::unique_ptr<Decoder> decoder_;
    bool loop_;
    int channels_;
    SampleRing ring_;
    std::unique_ptr<Resampler> resampler_;
    std::vector<float> in_, stereo_, out_;
    const float* resampleIn_ = nullptr;  // the decoded stereo the resampler has not yet taken
    size_t inLeft_ = 0;                  // frames of it
    size_t outFrames_ = 0;               // frames in `out_`
    size_t outPos_ = 0;                  // frames of `out_` already in the ring
    // A looping sound no longer than the ring is decoded once: its first pass is kept here and
    // played again from memory, so a sound of a few samples never makes the decoder reopen its
    // file thousands of times per fill.
    std::vector<float> loopPass_;
    bool keepingPass_ = false;
    bool replaying_ = false;
    size_t replayFrame_ = 0;
    bool decoderDone_ = false;
    bool done_ = false;
};

}  // namespace kvr::audio
