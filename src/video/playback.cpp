/*
 * Implements the Playback clock as an anchor pair: anchorMs_ is the position at clock time
 * anchorNow_, and the position is that anchor plus the elapsed clock time times the rate. While a
 * voice plays, each new mixer reading re-anchors it on the sound. play() and pause() toggle
 * running_, with pause freezing the position into anchorMs_. seek and setRate pause, change the
 * anchor or the rate, and then resume, so the clock and the voice restart from the new state. The
 * sound decoder is opened from the path once, handed to the engine while a voice plays, and taken
 * back when it stops.
 */
#include "video/playback.h"

#include <algorithm>
#include <cmath>

#include "audio/decoders.h"
#include "audio/mix_format.h"

namespace kvr::video {

Playback::Playback(std::unique_ptr<VideoFile> file, std::string path, PlaybackServices services)
    : file_(std::move(file)), path_(std::move(path)), services_(std::move(services)) {
    anchorNow_ = services_.now();
}

Playback::~Playback() { stopSound(); }

// A length of 0 means unknown, so only negatives are clamped then; with a length of 5000, 6200
// gives 5000.
int64_t Playback::clampToLength(int64_t ms) const {
    if (ms < 0) return 0;
    const int64_t length = info().lengthMs;
    return length > 0 ? std::min(ms, length) : ms;
}

int64_t Playback::position() {
    if (!running_) return clampToLength(anchorMs_);
    const uint64_t now = services_.now();
    if (voice_ != 0 && services_.sound != nullptr) {
        // Each new mixer reading re-anchors the position on the sound; in between (and once
        // the sound has ended) the clock carries it on.
        const int64_t mixed = services_.sound->mixedFrames(voice_);
        // A voice the engine no longer knows reads 0: the clock carries on alone.
        if (mixed > lastMixed_) {
            lastMixed_ = mixed;
            // The voice began at voiceStartMs_, so the frames it has mixed, turned into ms at the
            // mixer rate, give the position.
            anchorMs_ = voiceStartMs_ + mixed * 1000 / audio::kMixRate;
            anchorNow_ = now;
        }
    }
    // Rate 2 with 500 ms of clock since the anchor adds 1000 ms.
    const double elapsed = static_cast<double>(now - anchorNow_) * rate_;
    return clampToLength(anchorMs_ + static_cast<int64_t>(elapsed));
}

bool Playback::atEnd() {
    const int64_t length = info().lengthMs;
    return running_ && length > 0 && position() >= length;
}

void Playback::play() {
    if (running_) return;
    running_ = true;
    anchorNow_ = services_.now();
    startSound();
}

void Playback::pause() {
    if (!running_) return;
    // The position must be read before running_ turns false, because a stopped playback no longer
    // adds the clock.
    anchorMs_ = position();
    running_ = false;
    stopSound();
}

void Playback::seek(int64_t ms) {
    const bool wasRunning = running_;
    if (wasRunning) pause();
    anchorMs_ = clampToLength(ms);
    if (wasRunning) play();
}

bool Playback::setRate(double rate) {
    // Written as !(rate > 0) so that NaN is refused as well.
    if (!(rate > 0) || rate > 100) return false;
    const bool wasRunning = running_;
    if (wasRunning) pause();
    rate_ = rate;
    if (wasRunning) play();
    return true;
}

void Playback::setMuted(bool muted) {
    muted_ = muted;
    if (voice_ != 0 && services_.sound != nullptr)
        services_.sound->setGains(voice_, muted_ ? 0.0f : 1.0f, 0.0f);
}

const gfx::Surface* Playback::frame(int width, int height) {
    return file_->frameAt(position(), width, height);
}

int64_t Playback::currentFrame() {
    if (!info().hasVideo) return 0;
    // At 40 ms per frame, a position of 1000 ms gives frame 25.
    return std::llround(static_cast<double>(position()) / frameDurationMs());
}

void Playback::startSound() {
    audio::SoundEngine* engine = services_.sound;
    // The mixer does not change speed, so at any other rate no voice starts and the clock alone
    // times the playback.
    if (engine == nullptr || !engine->running() || !info().hasAudio || rate_ != 1.0) return;
    // The flag is set before opening, so a file whose sound fails to open is not tried again on
    // each play.
    if (!soundOpened_) {
        soundOpened_ = true;
        std::string error;
        if (info().hasVideo) {
            sound_ = audio::openFfmpeg(path_, error);
        } else {
            audio::OpenResult opened = audio::openDecoder(path_, audio::DecoderOptions{});
            sound_ = std::move(opened.decoder);
        }
    }
    if (!sound_) return;
    const int64_t from = anchorMs_;
    // The anchor turns into a sample frame: 1500 ms at 48000 Hz is frame 72000.
    const auto frame = static_cast<int64_t>(
        std::llround(static_cast<double>(from) * sound_->info().sampleRate / 1000.0));
    if (!sound_->seek(frame)) return;
    audio::VoiceSettings settings;
    settings.volume = muted_ ? 0.0f : 1.0f;
    // The engine takes the decoder, leaving sound_ empty until stopSound gets it back.
    voice_ = engine->play(std::move(sound_), settings);
    voiceStartMs_ = from;
    // -1 lets the first reading, even 0, re-anchor the position.
    lastMixed_ = -1;
}

void Playback::stopSound() {
    if (voice_ == 0) return;
    if (services_.sound != nullptr) {
        // The decoder comes back from the engine and is kept, so the next startSound seeks it
        // again.
        sound_ = services_.sound->stop(voice_);
        services_.sound->collect();
    }
    voice_ = 0;
}

}  // namespace kvr::video
