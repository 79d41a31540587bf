/*
 * Runs the mixer on the platform's audio device and keeps the map from voice ids to their streams.
 * play() fills a stream, hands it to the feeder and sends the mixer a Start command. stop() takes
 * the decoder back and keeps a still-mixing stream in releasing_ until a mixer event says it is no
 * longer read. Mixer events come back through poll() or collect(), which flag the voices that
 * ended. With a clock-pulled device there is no feeder thread, and the device's callback refills
 * the streams itself.
 */
#include "audio/sound_engine.h"

#include <chrono>
#include <thread>

#include "audio/mix_format.h"
#include "audio/voice_stream.h"

namespace kvr::audio {

SoundEngine::SoundEngine(platform::AudioDevice& device) : device_(device) {}

SoundEngine::~SoundEngine() { stop(); }

bool SoundEngine::start(std::string& error) {
    stop();
    pulled_ = device_.pulledByClock();
    platform::AudioFormat format;
    format.sampleRate = kMixRate;
    format.channels = kMixChannels;
    // A clock-pulled device is asked for exactly one mixer block per callback; any other device is
    // asked for 1024 frames.
    format.frames = pulled_ ? Mixer::kBlockFrames : 1024;
    auto callback = [this](int16_t* samples, int frames) {
        // With no feeder thread running, the callback refills every stream before it mixes.
        if (pulled_) feeder_.fillAll();
        mixer_.render(samples, frames);
    };
    if (!device_.open(format, callback, error)) return false;
    const platform::AudioFormat got = device_.format();
    // The mixer renders only kMixRate stereo, so a device that came up with other settings is
    // closed again.
    if (got.sampleRate != kMixRate || got.channels != kMixChannels) {
        device_.close();
        error = "the audio device does not take 44,100 Hz stereo";
        return false;
    }
    if (!pulled_) feeder_.startThread();
    running_ = true;
    return true;
}

void SoundEngine::stop() {
    if (!running_) return;
    device_.close();  // after this the callback no longer runs
    feeder_.stopThread();
    feeder_.clear();
    mixer_.clear();  // no callback runs any more: the mixer lets go of every stream at once
    // The streams are dropped only after the device is closed, so the callback never reads a freed
    // stream.
    voices_.clear();
    collectedEnds_.clear();
    releasing_.clear();
    running_ = false;
}

void SoundEngine::send(const MixerCommand& command) {
    // When the mixer refuses the command, the two cases differ. On a pulled device the player's
    // thread drains the queue itself. Otherwise it waits for the callback.
    if (mixer_.send(command)) return;
    if (pulled_) {
        // Nobody else reads the queue: the commands are handled here.
        mixer_.applyCommands();
        mixer_.send(command);
        return;
    }
    // The device has not taken its commands for a while; give it up to half a second.
    for (int i = 0; i < 500; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (mixer_.send(command)) return;
    }
}

VoiceId SoundEngine::play(std::unique_ptr<Decoder> decoder, const VoiceSettings& settings) {
    if (!running_ || !decoder) return 0;
    auto stream = std::make_shared<VoiceStream>(std::move(decoder), settings.loop);
    // Filling before the Start command means the first block the mixer reads already has samples.
    stream->fill();  // the first samples are there before the mixer looks
    const VoiceId id = nextId_++;
    // Ids skip 0 when the counter wraps, because play() returns 0 when no voice was started.
    if (nextId_ == 0) nextId_ = 1;
    voices_[id] = Voice{stream, false};
    feeder_.add(stream);
    MixerCommand c;
    c.kind = MixerCommand::Kind::Start;
    c.voice = id;
    c.stream = stream.get();
    panGains(settings.volume, settings.pan, c.left, c.right);
    c.paused = settings.paused;
    send(c);
    return id;
}

std::unique_ptr<Decoder> SoundEngine::stop(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return nullptr;
    std::shared_ptr<VoiceStream> stream = std::move(it->second.stream);
    const bool ended = it->second.ended;
    voices_.erase(it);
    feeder_.remove(stream.get());
    std::unique_ptr<Decoder> decoder = stream->takeDecoder();
    // An ended voice was already let go of by the mixer. Only a voice still mixing gets a Stop
    // command, and its stream waits in releasing_ until the mixer answers.
    if (!ended) {
        send({MixerCommand::Kind::Stop, voice});
        releasing_[voice] = std::move(stream);
    }
    return decoder;
}

void SoundEngine::setGains(VoiceId voice, float volume, float pan) {
    if (!voices_.count(voice)) return;
    MixerCommand c;
    c.kind = MixerCommand::Kind::Gains;
    c.voice = voice;
    panGains(volume, pan, c.left, c.right);
    send(c);
}

void SoundEngine::setPaused(VoiceId voice, bool paused) {
    if (!voices_.count(voice)) return;
    MixerCommand c;
    c.kind = MixerCommand::Kind::Pause;
    c.voice = voice;
    c.paused = paused;
    send(c);
}

void SoundEngine::setMasterGain(float gain) {
    if (!running_) return;
    MixerCommand c;
    c.kind = MixerCommand::Kind::Master;
    c.left = gain;
    send(c);
}

int64_t SoundEngine::mixedFrames(VoiceId voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return 0;
    return it->second.stream->mixedFrames.load(std::memory_order_relaxed);
}

bool SoundEngine::ended(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && it->second.ended;
}

void SoundEngine::handle(const MixerEvent& event, std::vector<VoiceId>* ended) {
    // Either event means the mixer let go of the stream.
    releasing_.erase(event.voice);
    if (event.kind != MixerEvent::Kind::Ended) return;
    auto it = voices_.find(event.voice);
    // Ended voices stay in voices_ with the flag set, so ended() and mixedFrames() still answer
    // until stop(). The feeder stops filling them, and a repeated End is ignored.
    if (it == voices_.end() || it->second.ended) return;
    it->second.ended = true;
    feeder_.remove(it->second.stream.get());
    if (ended) ended->push_back(event.voice);
}

std::vector<VoiceId> SoundEngine::poll() {
    // Ends that collect() gathered earlier come first, then those still waiting in the mixer's
    // queue.
    std::vector<VoiceId> ended = std::move(collectedEnds_);
    collectedEnds_.clear();
    MixerEvent event;
    while (mixer_.receive(event)) handle(event, &ended);
    return ended;
}

void SoundEngine::collect() {
    MixerEvent event;
    while (mixer_.receive(event)) handle(event, &collectedEnds_);
}

}  // namespace kvr::audio
