// The player's speech: at most one engine per run, created by the first InitTTS and kept until
// the player closes; the texts it speaks go through the player's mixer as one voice. All calls
// are made on the player's thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "audio/sound_engine.h"
#include "media/speech_engine.h"
#include "media/speech_stream.h"
#include "platform/event_log.h"

namespace kvr::media {

struct SpeechHost {
    audio::SoundEngine* sound = nullptr;  // null or not running: speech is not heard
    platform::EventLog* log = nullptr;    // `speech` events; null: not logged
    std::string dataPath;                 // espeak-ng's data folder; empty: the installed one
    std::string codepage = "CP1252";      // the 8-bit text's code page
};

class SpeechService {
public:
    // The longest text handed to the engine, in characters; a longer one is not spoken at all.
    static constexpr size_t kMaxTextLength = 31999;

    enum class InitResult {
        Started,    // the engine was created now
        Unchanged,  // an engine exists already, or speech is switched off: nothing was done
        NoEngine,   // no engine could be created: speech is off for the rest of the run
    };

    explicit SpeechService(SpeechHost host);
    ~SpeechService();
    SpeechService(const SpeechService&) = delete;
    SpeechService& operator=(const SpeechService&) = delete;

    InitResult initTTS();
    bool enabled() const { return enabled_; }
    bool hasEngine() const { return engine_ != nullptr; }
    // Whether an engine could be created on this system (for the install offer).
    bool engineInstalled();

    // Queues 8-bit text behind what is being spoken. Nothing without an engine, for an empty
    // text, or for one longer than kMaxTextLength. True when the text was queued.
    bool say(std::string_view text);
    void stop();
    void pause();
    void resume();
    // Out-of-range values are ignored; both take effect from the next text queued.
    void setPitch(int pitch);
    void setSpeed(int speed);
    const SpeechSettings& settings() const { return settings_; }
    // Whether a voice is in the mixer (speaking, or paused).
    bool speaking();

private:
    void dropEndedVoice();

    SpeechHost host_;
    bool enabled_ = true;
    std::unique_ptr<SpeechEngine> engine_;
    SpeechSettings settings_;
    std::shared_ptr<SpeechQueue> queue_;
    audio::VoiceId voice_ = 0;
    bool paused_ = false;
};

}  // namespace kvr::media
