// The mixer: adds the voices' stereo float samples with their gains and turns the sum into the
// device's 16-bit samples, clipping only there. render() runs on the audio device's thread: it
// takes its commands from a lock-free queue filled by the player's thread, hands events back
// through another, and never locks or allocates.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "audio/mix_tap.h"
#include "audio/spsc_queue.h"

namespace kvr::audio {

class VoiceStream;

struct MixerCommand {
    enum class Kind : uint8_t { Start, Stop, Gains, Pause, Master };
    Kind kind = Kind::Start;
    uint32_t voice = 0;
    VoiceStream* stream = nullptr;    // Start
    float left = 1.0f, right = 1.0f;  // Start, Gains; Master uses `left`
    bool paused = false;              // Start, Pause
};

struct MixerEvent {
    // Ended: the voice's stream ran out. Released: a stopped voice is out of the mixer.
    // After either, the mixer no longer touches the voice's stream.
    enum class Kind : uint8_t { Ended, Released };
    Kind kind = Kind::Ended;
    uint32_t voice = 0;
};

// Left and right gains for a volume (0..1) and a pan (-1 left .. 0 centre .. +1 right): the far
// side is turned down, the near side keeps the volume.
inline void panGains(float volume, float pan, float& left, float& right) {
    if (pan < -1.0f) pan = -1.0f;
    if (pan > 1.0f) pan = 1.0f;
    left = volume * (pan > 0 ? 1.0f - pan : 1.0f);
    right = volume * (pan < 0 ? 1.0f + pan : 1.0f);
}

class Mixer {
public:
    static constexpr int kMaxVoices = 64;
    static constexpr int kBlockFrames = 1024;

    Mixer();

    // Player's thread. False when the queue is full (the command is not queued).
    bool send(const MixerCommand& command) { return commands_.push(command); }
    bool receive(MixerEvent& event) { return events_.pop(event); }

    // Audio thread: mixes `frames` interleaved stereo frames into `out`.
    void render(int16_t* out, int frames);
    // Audio thread: the same in float, without clipping (what render() clips).
    void renderFloat(float* out, int frames);
    // Handles the queued commands without mixing (when no device pulls the mixer).
    void applyCommands();
    // Drops every voice, command and event. Only while no callback runs (the device is closed).
    void clear();

    int activeVoices() const { return active_.load(std::memory_order_relaxed); }

    // The newest mixed frames (the audio visualization reads them); clear() empties it.
    MixTap& tap() { return tap_; }
    const MixTap& tap() const { return tap_; }

private:
    struct Voice {
        uint32_t id = 0;
        VoiceStream* stream = nullptr;
        float left = 0, right = 0;        // target gains
        float curLeft = 0, curRight = 0;  // gains reached at the end of the last block
        bool paused = false;
    };
    Voice* find(uint32_t id);
    void apply(const MixerCommand& command);
    void mixBlock(float* out, int frames);

    SpscQueue<MixerCommand, 1024> commands_;
    SpscQueue<MixerEvent, 1024> events_;
    Voice voices_[kMaxVoices];
    float master_ = 1.0f;
    std::atomic<int> active_{0};
    std::vector<float> block_;
    MixTap tap_;
};

}  // namespace kvr::audio
