// MIDI files (and RIFF MIDI, .rmi) played by FluidSynth with a General MIDI soundfont. The
// sequencer is timed by the samples it renders, never by the wall clock, so the same file always
// gives the same samples. The song's length comes from its events and tempo map (plus the
// release of the last notes); seeking starts the sequencer again at the tick of that time
// (notes that began before it stay silent, programs and controllers are applied).
#include <fluidsynth.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include "audio/decoders.h"
#include "audio/midi_timing.h"
#include "audio/mix_format.h"

namespace kvr::audio {

namespace {

// After the last event, notes still sound while they are released.
constexpr int64_t kReleaseTail = kMixRate / 2;

uint32_t le32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

// The standard MIDI file inside `bytes`: the file itself, or the "data" chunk of a RIFF MIDI
// file. Empty when there is none.
std::string standardMidi(const std::string& bytes) {
    if (bytes.size() >= 14 && bytes.compare(0, 4, "MThd") == 0) return bytes;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "RMID") != 0)
        return {};
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = le32(bytes, at + 4);
        if (size > bytes.size() - at - 8) return {};
        if (bytes.compare(at, 4, "data") == 0) {
            std::string inner = bytes.substr(at + 8, size);
            return inner.size() >= 14 && inner.compare(0, 4, "MThd") == 0 ? inner : std::string();
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

void silenceFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

class MidiDecoder : public Decoder {
public:
    MidiDecoder(fluid_settings_t* settings, fluid_synth_t* synth, std::string midi)
        : settings_(settings), synth_(synth), midi_(std::move(midi)) {
        info_.sampleRate = kMixRate;
        info_.channels = 2;
        info_.format = "midi";
        timing_ = MidiTiming::read(midi_);
        if (timing_) {
            const double seconds = std::min(timing_->lengthSeconds(), 1e7);  // about 116 days
            info_.frames = static_cast<int64_t>(seconds * kMixRate + 0.5) + kReleaseTail;
        }
    }
    ~MidiDecoder() override {
        if (player_) delete_fluid_player(player_);
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
    }
    bool start() {
        if (player_) delete_fluid_player(player_);
        fluid_synth_system_reset(synth_);
        player_ = new_fluid_player(synth_);
        tail_ = kReleaseTail;
        position_ = 0;
        return player_ && fluid_player_add_mem(player_, midi_.data(), midi_.size()) == FLUID_OK &&
               fluid_player_play(player_) == FLUID_OK;
    }
    const StreamInfo& info() const override { return info_; }
    long read(float* out, long frames) override {
        if (!player_) return 0;
        if (info_.frames >= 0) {
            // The length is known: exactly that many frames, whatever the sequencer's state.
            frames = static_cast<long>(std::min<int64_t>(frames, info_.frames - position_));
            if (frames <= 0) return 0;
        } else if (fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING) {
            if (tail_ <= 0) return 0;
            frames = static_cast<long>(std::min<int64_t>(frames, tail_));
            tail_ -= frames;
        }
        if (fluid_synth_write_float(synth_, static_cast<int>(frames), out, 0, 2, out, 1, 2) !=
            FLUID_OK)
            return 0;
        position_ += frames;
        return frames;
    }
    // The sequencer starts again, at the tick of the frame's time when it is not the start.
    bool seek(int64_t frame) override {
        if (frame < 0) return false;
        if (!start()) return false;
        if (frame == 0) return true;
        if (!timing_) return false;  // without a tempo map only the start can be sought
        frame = std::min(frame, info_.frames);
        const int64_t tick = timing_->tickAt(static_cast<double>(frame) / kMixRate);
        // The sequencer reads its file in its first step: one short block, not heard, comes
        // before the seek (which silences what that block started).
        float primer[2 * 64];
        fluid_synth_write_float(synth_, 64, primer, 0, 2, primer, 1, 2);
        if (tick > 0 && fluid_player_seek(player_, static_cast<int>(std::min<int64_t>(
                                                       tick, INT32_MAX))) != FLUID_OK)
            return false;
        position_ = frame;
        return true;
    }

private:
    fluid_settings_t* settings_;
    fluid_synth_t* synth_;
    fluid_player_t* player_ = nullptr;
    std::string midi_;
    StreamInfo info_;
    std::optional<MidiTiming> timing_;
    int64_t tail_ = kReleaseTail;
    int64_t position_ = 0;  // frames rendered since the start (or the sought frame)
};

}  // namespace

std::unique_ptr<Decoder> openMidi(const std::string& path, const std::string& soundfont,
                                  std::string& error) {
    std::string bytes;
    if (!readWholeFile(path, bytes, error)) return nullptr;
    std::string midi = standardMidi(bytes);
    if (midi.empty()) {
        error = "not a MIDI file";
        return nullptr;
    }
    silenceFluidLog();
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) {
        error = "the MIDI synthesizer cannot start";
        return nullptr;
    }
    fluid_settings_setnum(settings, "synth.sample-rate", kMixRate);
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    // Samples are read from the soundfont when a note needs them, not all at once.
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) {
        delete_fluid_settings(settings);
        error = "the MIDI synthesizer cannot start";
        return nullptr;
    }
    if (fluid_synth_sfload(synth, soundfont.c_str(), 1) == FLUID_FAILED) {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        error = "the soundfont " + soundfont + " cannot be loaded";
        return nullptr;
    }
    auto decoder = std::make_unique<MidiDecoder>(settings, synth, std::move(midi));
    if (!decoder->start()) {
        error = "the MIDI file cannot be played";
        return nullptr;
    }
    return decoder;
}

}  // namespace kvr::audio
