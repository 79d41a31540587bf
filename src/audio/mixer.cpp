#include "audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/voice_stream.h"

namespace kvr::audio {

Mixer::Mixer()
    : scratch_(static_cast<size_t>(kBlockFrames) * 2),
      block_(static_cast<size_t>(kBlockFrames) * 2) {}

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

void Mixer::mixBlock(float* out, int frames) {
    std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
    for (Voice& v : voices_) {
        if (!v.stream || v.paused) continue;
        SampleRing& ring = v.stream->ring();
        const size_t got = ring.read(scratch_.data(), static_cast<size_t>(frames));
        // Gains move to their new values over the block, so that changes do not click.
        const float stepL = (v.left - v.curLeft) / static_cast<float>(frames);
        const float stepR = (v.right - v.curRight) / static_cast<float>(frames);
        float gl = v.curLeft, gr = v.curRight;
        for (size_t i = 0; i < got; ++i) {
            gl += stepL;
            gr += stepR;
            out[i * 2] += scratch_[i * 2] * gl;
            out[i * 2 + 1] += scratch_[i * 2 + 1] * gr;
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
        for (int i = 0; i < n * 2; ++i) {
            const float s = std::clamp(block_[static_cast<size_t>(i)], -1.0f, 1.0f);
            out[i] = static_cast<int16_t>(std::lrint(s * 32767.0f));
        }
        out += n * 2;
        frames -= n;
    }
}

}  // namespace kvr::audio
