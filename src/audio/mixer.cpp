#include "audio/mixer.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "audio/voice_stream.h"

namespace kvr::audio {

Mixer::Mixer() : block_(static_cast<size_t>(kBlockFrames) * 2) {}

Mixer::Voice* Mixer::find(uint32_t id) {
    for (Voice& v : voices_)
        if (v.stream && v.id == id) return &v;
    return nullptr;
}

void Mixer::apply(const MixerCommand& c) {
    switch (c.kind) {
    case MixerCommand::Kind::Start: {
        Voice* free = nullptr;
        for (Voice& v : voices_)
            if (!v.stream) {
                free = &v;
                break;
            }
        if (!free) {
            // No voice left: the sound ends before it starts.
            events_.push({MixerEvent::Kind::Ended, c.voice});
            return;
        }
        *free = Voice{c.voice, c.stream, c.left, c.right, c.left, c.right, c.paused};
        ++active_;
        break;
    }
    case MixerCommand::Kind::Stop:
        if (Voice* v = find(c.voice)) {
            v->stream = nullptr;
            --active_;
        }
        // Also for a voice that already ended: the player waits for one of the two events.
        events_.push({MixerEvent::Kind::Released, c.voice});
        break;
    case MixerCommand::Kind::Gains:
        if (Voice* v = find(c.voice)) {
            v->left = c.left;
            v->right = c.right;
        }
        break;
    case MixerCommand::Kind::Pause:
        if (Voice* v = find(c.voice)) v->paused = c.paused;
        break;
    case MixerCommand::Kind::Master: master_ = c.left; break;
    }
}

void Mixer::applyCommands() {
    MixerCommand command;
    while (commands_.pop(command)) apply(command);
}

void Mixer::clear() {
    MixerCommand command;
    while (commands_.pop(command)) {
    }
    MixerEvent event;
    while (events_.pop(event)) {
    }
    for (Voice& v : voices_) v = Voice{};
    active_ = 0;
    master_ = 1.0f;
    tap_.reset();
}

namespace {

// Adds `frames` stereo frames at fixed gains. The first voice of a block writes `0 + sample`
// instead of adding to a cleared block: the same sums, one pass fewer.
template <bool kFirst>
void addSteady(float* __restrict out, const float* __restrict in, size_t frames, float left,
               float right) {
    for (size_t i = 0; i < frames; ++i) {
        out[i * 2] = (kFirst ? 0.0f : out[i * 2]) + in[i * 2] * left;
        out[i * 2 + 1] = (kFirst ? 0.0f : out[i * 2 + 1]) + in[i * 2 + 1] * right;
    }
}

// Adds `frames` stereo frames while the gains move by one step a frame; the gains reached are
// left in `left` and `right`.
template <bool kFirst>
void addRamp(float* __restrict out, const float* __restrict in, size_t frames, float& left,
             float& right, float stepL, float stepR) {
    float gl = left, gr = right;
    for (size_t i = 0; i < frames; ++i) {
        gl += stepL;
        gr += stepR;
        out[i * 2] = (kFirst ? 0.0f : out[i * 2]) + in[i * 2] * gl;
        out[i * 2 + 1] = (kFirst ? 0.0f : out[i * 2 + 1]) + in[i * 2 + 1] * gr;
    }
    left = gl;
    right = gr;
}

// The device's samples: clipped to full scale and rounded to the nearest, ties to even (as
// lrint rounds in the default rounding mode); a NaN gives silence.
int16_t toInt16(float s) {
    if (s != s) return 0;
    return static_cast<int16_t>(std::lrint(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
}

void toInt16(const float* in, int16_t* out, size_t samples) {
    size_t i = 0;
#if defined(__SSE2__)
    // Eight samples at a time: the same clip, product and rounding (the processor's rounding
    // mode, ties to even) as toInt16(float); the values fit 16 bits, so packing never saturates.
    const __m128 lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(1.0f), scale = _mm_set1_ps(32767.0f);
    for (; i + 8 <= samples; i += 8) {
        __m128 a = _mm_loadu_ps(in + i), b = _mm_loadu_ps(in + i + 4);
        a = _mm_and_ps(a, _mm_cmpord_ps(a, a));  // NaN -> 0
        b = _mm_and_ps(b, _mm_cmpord_ps(b, b));
        a = _mm_mul_ps(_mm_max_ps(_mm_min_ps(a, hi), lo), scale);
        b = _mm_mul_ps(_mm_max_ps(_mm_min_ps(b, hi), lo), scale);
        const __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
#endif
    for (; i < samples; ++i) out[i] = toInt16(in[i]);
}

}  // namespace

void Mixer::mixBlock(float* out, int frames) {
    const size_t blockFrames = static_cast<size_t>(frames);
    bool first = true;  // no voice has written to `out` yet
    for (Voice& v : voices_) {
        if (!v.stream || v.paused) continue;
        SampleRing& ring = v.stream->ring();
        // Gains move to their new values over the block, so that changes do not click.
        const float stepL = (v.left - v.curLeft) / static_cast<float>(frames);
        const float stepR = (v.right - v.curRight) / static_cast<float>(frames);
        const bool steady = stepL == 0.0f && stepR == 0.0f;
        float gl = v.curLeft, gr = v.curRight;
        // The samples are mixed where the ring holds them: at most two spans, when it wraps.
        size_t got = 0;
        while (got < blockFrames) {
            size_t n = 0;
            const float* in = ring.readSpan(n);
            n = std::min(n, blockFrames - got);
            if (n == 0) break;
            float* to = out + got * 2;
            if (steady)
                first ? addSteady<true>(to, in, n, gl, gr) : addSteady<false>(to, in, n, gl, gr);
            else if (first)
                addRamp<true>(to, in, n, gl, gr, stepL, stepR);
            else
                addRamp<false>(to, in, n, gl, gr, stepL, stepR);
            ring.consume(n);
            got += n;
        }
        if (first) {
            // What the first voice did not reach (it ran short) is silence for the others.
            std::fill(out + got * 2, out + blockFrames * 2, 0.0f);
            first = false;
        }
        v.curLeft = v.left;
        v.curRight = v.right;
        v.stream->mixedFrames.fetch_add(static_cast<int64_t>(got), std::memory_order_relaxed);
        if (ring.finished() && ring.readable() == 0) {
            // The end of the stream, as soon as its last frame is mixed; when the event queue is
            // full, the next block tries again.
            if (events_.push({MixerEvent::Kind::Ended, v.id})) {
                v.stream = nullptr;
                --active_;
            }
        }
    }
    if (first) std::fill(out, out + blockFrames * 2, 0.0f);
    if (master_ != 1.0f)
        for (int i = 0; i < frames * 2; ++i) out[i] *= master_;
}

void Mixer::renderFloat(float* out, int frames) {
    applyCommands();
    while (frames > 0) {
        const int n = std::min(frames, kBlockFrames);
        mixBlock(out, n);
        tap_.write(out, static_cast<size_t>(n));
        out += n * 2;
        frames -= n;
    }
}

void Mixer::render(int16_t* out, int frames) {
    applyCommands();
    while (frames > 0) {
        const int n = std::min(frames, kBlockFrames);
        mixBlock(block_.data(), n);
        tap_.write(block_.data(), static_cast<size_t>(n));
        toInt16(block_.data(), out, static_cast<size_t>(n) * 2);
        out += n * 2;
        frames -= n;
    }
}

}  // namespace kvr::audio
