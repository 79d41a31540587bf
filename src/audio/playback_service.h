// The player's one object for sound: six playback slots over the sound engine, the volume, and
// the end-of-stream notification. Everything runs on the player's thread.
//
// Slots: 0 background music (any file asked for as background), 1 audio stream (.mp3, .ogg,
// .wma, .asf), 2 wave sound (.wav), 3 MIDI (.mid, .rmi), 4 tracker module (.mod, .s3m, .xm,
// .it), 5 probe (opened only to read a file's details; its errors are never shown).
//
// While anything plays, the window timer kPollTimer (every 50 ms) must reach poll(), which
// collects the ends of streams: each is logged, and the ends of slots 0 and 1 are posted to the
// main window as message kStreamEndMessage with the slot as first parameter.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "audio/cd_source.h"
#include "audio/decoder.h"
#include "audio/sound_engine.h"
#include "audio/visualization_source.h"
#include "platform/event_log.h"
#include "platform/event_loop.h"
#include "platform/message_box.h"
#include "platform/services.h"

namespace kvr::audio {

struct PlaybackHost {
    platform::MessageSink* messages = nullptr;  // open failures; null: not shown
    platform::EventLog* log = nullptr;          // sound_start, sound_stop, sound_error
    platform::EventLoop* loop = nullptr;        // the poll timer and the end message
    bool quietErrors = false;                   // the project's quietSoundErrors
};

class PlaybackService {
public:
    static constexpr int kSlots = 6;
    static constexpr int kBackgroundSlot = 0;
    static constexpr int kStreamSlot = 1;
    static constexpr int kProbeSlot = 5;
    static constexpr int kPollTimer = 90100;  // our own identifier
    static constexpr uint32_t kPollPeriodMs = 50;
    static constexpr int kStreamEndMessage = 2248;

    PlaybackService(platform::AudioDevice& device, PlaybackHost host, DecoderOptions options);
    ~PlaybackService();

    // Starts the engine with output type 0 (none), 1 or 2 (the device either way). Returns the
    // type running, 0 when none; status() then holds 0, the type, or -(engine error). A device
    // that cannot be opened shows the warning (unless errors are quiet) and leaves the player
    // without sound.
    int startEngine(int outputType);
    // Closes every slot and the device.
    void stopEngine();
    bool initialised() const { return engine_.running(); }
    // The engine itself, for sounds that are not in a slot (the sound of videos).
    SoundEngine& engine() { return engine_; }
    // The spectrum and samples that audio visualization objects draw.
    VisualizationSource& visualization() { return visual_; }
    int status() const { return status_; }
    int lastError() const { return lastError_; }
    void setAccurateMp3(bool on) { options_.accurateMp3 = on; }
    bool accurateMp3() const { return options_.accurateMp3; }

    // ---- Slots (every call does nothing, or returns false/0, when the slot index is out of
    // range or the engine does not run) ----
    void setFile(int slot, const std::string& path);
    const std::string& file(int slot) const;
    // Opens the slot's file; on failure shows the engine's error (not for the probe slot).
    bool open(int slot, bool loop);
    bool play(int slot);
    // `toggle` false pauses; true inverts the paused state.
    void pause(int slot, bool toggle);
    void stop(int slot);
    void close(int slot);
    // To `amount` ms (plus the current position when relative), within 0..length.
    void seek(int slot, int64_t amount, bool relative);
    int64_t position(int slot) const;  // ms
    int64_t length(int slot) const;    // ms; 0 when not known
    bool playing(int slot) const;
    bool paused(int slot) const;
    // -1 left .. 0 centre .. +1 right.
    void setPan(int slot, float pan);
    void stopAll();
    // Clamps to 0..100 and applies it to every slot; returns the volume applied.
    int setVolume(int percent);
    int volume() const { return volume_; }
    // What the opened file is (rate, channels, length, format); null when the slot is empty.
    const StreamInfo* info(int slot) const;

    // The slot for a file name (lower-cased): streams 1, waves 2, MIDI 3, modules 4, the
    // background slot 0 for any of them with `background`; -1 for other names.
    static int slotForName(const std::string& name, bool background);
    // Plays a file as the media actions do: picks the slot, stops everything or frees the slot,
    // opens the file and, with `play`, starts it. False when the file is not played.
    bool playFile(const std::string& path, bool loop, bool play, bool background, bool stopAll,
                  int* slotOut = nullptr);

    // Collects the ends of streams (the poll timer).
    void poll();

    // ---- Audio CD ----
    // Where the disc comes from; asked at the first CD request and again while it finds none.
    using CdOpener = std::function<std::unique_ptr<CdSource>()>;
    void setCdOpener(CdOpener opener);
    // The disc of `--cd FOLDER` when a folder is given, else the system's drive.
    static CdOpener cdOpenerFor(const std::string& folder, const DecoderOptions& options,
                                platform::EventLog* log);
    // Operations 1 stop (when playing), 2 play the current track, 3 next track, 4 previous
    // track, 5 play track `track` (clamped to the disc; played once), 6 pause toggle, 7 pause
    // toggle when playing else play the current track, 8 / 9 skip 10 s forward / back. Tracks
    // started by 2, 3, 4 and 7 go on into the next one. False when there is no disc with tracks.
    bool cdOperation(int operation, int track = 0);
    int cdTrackCount();
    int cdCurrentTrack() const { return disc_ ? cdTrack_ : 0; }
    // Length in ms of `track` (the current one when negative).
    int64_t cdTrackLength(int track = -1);
    int64_t cdPosition() const;  // ms into the current track
    bool cdPlaying() const;
    bool cdPaused() const { return cdPlaying() && cd_.paused; }

private:
    struct Slot {
        std::string file;
        std::unique_ptr<Decoder> decoder;  // while not playing
        StreamInfo info;
        bool opened = false;
        bool loop = false;
        VoiceId voice = 0;  // while playing (or ended and not yet stopped)
        bool paused = false;
        float pan = 0.0f;
        int64_t startMs = 0;  // where the voice started in the file
    };
    bool valid(int slot) const { return slot >= 0 && slot < kSlots && initialised(); }
    // Stops the slot's voice (its decoder comes back); logs the stop with `reason` when the slot
    // was playing.
    void halt(Slot& slot, int index, const char* reason);
    void closeSlot(int index, const char* reason);
    float gain() const;
    void armPoll();
    void logEvent(const char* event, nlohmann::ordered_json fields);
    CdSource* disc();
    bool cdStart(int track, int64_t fromMs, bool continuous);
    void cdHalt(const char* reason);

    PlaybackHost host_;
    DecoderOptions options_;
    SoundEngine engine_;
    VisualizationSource visual_{engine_};
    std::array<Slot, kSlots> slots_;
    int status_ = 0;
    int lastError_ = 0;
    int volume_ = 100;
    CdOpener cdOpener_;
    std::unique_ptr<CdSource> disc_;
    Slot cd_;  // the CD's voice
    int cdTrack_ = 1;
    bool cdContinuous_ = false;
};

}  // namespace kvr::audio
