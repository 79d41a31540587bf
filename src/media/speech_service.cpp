/*
 * SpeechService turns the scripts' speech commands into sound. initTTS creates the one engine, and
 * say converts 8-bit text to UTF-8, logs it and appends it to a SpeechQueue that a single
 * SpeechDecoder voice in the mixer reads. The queue and voice are shared state: say reuses them
 * while the queue still accepts text and otherwise replaces both, and dropEndedVoice releases them
 * once the mixer reports the voice ended. A failed initTTS turns speech off for the rest of the
 * run.
 */
#include "media/speech_service.h"

#include "gfx/codepage.h"
#include "media/utf8.h"

namespace kvr::media {

namespace {

std::string toUtf8(std::string_view bytes, const std::string& codepage) {
    gfx::CodepageDecoder decoder(codepage);
    std::string out;
    // Reserving one byte per input byte covers the ASCII case; wider characters grow the string.
    out.reserve(bytes.size());
    for (char32_t c : decoder.decode(bytes, decoder.defaultCodepage())) appendUtf8(out, c);
    return out;
}

}  // namespace

SpeechService::SpeechService(SpeechHost host) : host_(std::move(host)) {}

SpeechService::~SpeechService() {
    // The voice reads the queue, which synthesises with the engine: both go before it. The
    // queue is emptied first, so a feeder thread still reading finds nothing more to synthesise
    // (a piece in synthesis holds the library's lock, which the engine's release waits for).
    if (queue_) queue_->clear();
    if (voice_ != 0 && host_.sound) host_.sound->stop(voice_);
    voice_ = 0;
    queue_.reset();
}

SpeechService::InitResult SpeechService::initTTS() {
    if (!enabled_ || engine_) return InitResult::Unchanged;
    std::string error;
    engine_ = SpeechEngine::create(host_.dataPath, error);
    if (!engine_) {
        // With enabled_ false, later initTTS calls return Unchanged and engineInstalled reports
        // false.
        enabled_ = false;
        if (host_.log)
            host_.log->diagnostic(platform::kDiagnosticComponent, "speech",
                                  error + " Speech commands do nothing.");
        return InitResult::NoEngine;
    }
    return InitResult::Started;
}

bool SpeechService::engineInstalled() {
    if (engine_) return true;
    if (!enabled_) return false;
    std::string error;
    // The probe engine is destroyed at once, but the library it started stays started on
    // host_.dataPath, so a later initTTS on the same data reuses it.
    return SpeechEngine::create(host_.dataPath, error) != nullptr;
}

void SpeechService::dropEndedVoice() {
    if (voice_ == 0 || !host_.sound) return;
    host_.sound->collect();
    // An ended voice is released here so speaking() turns false and the next say starts a fresh
    // queue and voice.
    if (host_.sound->ended(voice_)) {
        host_.sound->stop(voice_);
        voice_ = 0;
        queue_.reset();
    }
}

bool SpeechService::say(std::string_view text) {
    // The length is measured in bytes of the 8-bit text, one byte per character.
    if (!engine_ || text.empty() || text.size() > kMaxTextLength) return false;
    const std::string utf8 = toUtf8(text, host_.codepage);
    if (host_.log)
        host_.log->write("speech", {{"text", std::string(text)}, {"voice", engine_->voice()}});
    // Without a running mixer the text counts as queued though nothing is heard.
    if (!host_.sound || !host_.sound->running()) return true;
    dropEndedVoice();
    // append fails once the decoder has drained and closed this queue, which then cannot take more
    // text.
    if (queue_ && queue_->append(utf8, settings_)) return true;
    // No voice, or its queue ran dry: a new voice speaks from a new queue.
    if (voice_ != 0) host_.sound->stop(voice_);
    queue_ = std::make_shared<SpeechQueue>(*engine_);
    queue_->append(utf8, settings_);
    audio::VoiceSettings voice;
    // A text queued while paused starts in a paused voice and waits for resume.
    voice.paused = paused_;
    voice_ =
        host_.sound->play(std::make_unique<SpeechDecoder>(queue_, engine_->sampleRate()), voice);
    return true;
}

void SpeechService::stop() {
    if (!engine_) return;
    if (queue_) queue_->clear();
    if (voice_ != 0 && host_.sound) host_.sound->stop(voice_);
    voice_ = 0;
    queue_.reset();
}

void SpeechService::pause() {
    if (!engine_) return;
    paused_ = true;
    if (voice_ != 0 && host_.sound) host_.sound->setPaused(voice_, true);
}

void SpeechService::resume() {
    if (!engine_) return;
    paused_ = false;
    if (voice_ != 0 && host_.sound) host_.sound->setPaused(voice_, false);
}

void SpeechService::setPitch(int pitch) {
    if (engine_ && pitchAccepted(pitch)) settings_.pitch = pitch;
}

void SpeechService::setSpeed(int speed) {
    if (engine_ && speedAccepted(speed)) settings_.speed = speed;
}

bool SpeechService::speaking() {
    dropEndedVoice();
    return voice_ != 0;
}

}  // namespace kvr::media
