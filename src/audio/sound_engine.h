// The sound engine: the mixer on the platform's audio device, the decoder feeder, and the voices
// that play. Everything here is called on the player's thread; only the device's callback runs
// elsewhere, and it touches nothing but the mixer.
//
// End of a stream: the mixer posts it to a queue; the player's thread collects it with poll()
// (the playback service calls it from a window timer while anything plays).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/decoder.h"
#include "audio/mixer.h"
#include "audio/stream_feeder.h"
#include "platform/services.h"

namespace kvr::audio {

using VoiceId = uint32_t;

struct VoiceSettings {
    float volume = 1.0f;  // 0..1
    float pan = 0.0f;     // -1 left .. +1 right
    bool loop = false;
    bool paused = false;
};

class SoundEngine {
public:
    explicit SoundEngine(platform::AudioDevice& device);
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // Opens the device with the mixer's callback; false with the device's reason in `error`.
    bool start(std::string& error);
    // Closes the device and drops every voice.
    void stop();
    bool running() const { return running_; }

    // Starts a voice on `decoder` (already at the frame to start from). 0 when the engine does
    // not run.
    VoiceId play(std::unique_ptr<Decoder> decoder, const VoiceSettings& settings);
    // Stops a voice and gives its decoder back (null for an unknown voice).
    std::unique_ptr<Decoder> stop(VoiceId voice);
    void setGains(VoiceId voice, float volume, float pan);
    void setPaused(VoiceId voice, bool paused);
    void setMasterGain(float gain);
    // Frames of the voice mixed so far, at the mixer's rate.
    int64_t mixedFrames(VoiceId voice) const;
    // Whether the voice has played to its end (it stays known until stopped).
    bool ended(VoiceId voice) const;
    // The voices that reached their end since the last call.
    std::vector<VoiceId> poll();
    // Takes the mixer's events now, so that stopped voices are let go of; the ends it finds are
    // kept for the next poll(). For users of voices outside the poll timer (videos).
    void collect();

    Mixer& mixer() { return mixer_; }

private:
    struct Voice {
        std::shared_ptr<VoiceStream> stream;
        bool ended = false;
    };
    void send(const MixerCommand& command);
    void handle(const MixerEvent& event, std::vector<VoiceId>* ended);

    platform::AudioDevice& device_;
    Mixer mixer_;
    StreamFeeder feeder_;
    bool running_ = false;
    bool pulled_ = false;  // the clock pulls the mixer on the player's thread
    VoiceId nextId_ = 1;
    std::unordered_map<VoiceId, Voice> voices_;
    // Stopped voices whose stream the mixer may still read, until it says it let go.
    std::unordered_map<VoiceId, std::shared_ptr<VoiceStream>> releasing_;
    std::vector<VoiceId> collectedEnds_;  // ends collect() found, for poll()
};

}  // namespace kvr::audio
