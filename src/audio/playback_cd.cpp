// Audio CD playback of the playback service: the disc's tracks play on a voice of their own.
#include <algorithm>

#include "audio/engine_errors.h"
#include "audio/mix_format.h"
#include "audio/playback_service.h"

namespace kvr::audio {

namespace {

// Step for operations 8 (forward) and 9 (back).
constexpr int64_t kSkipMs = 10000;

}  // namespace

// Stops the CD voice and drops the opened disc, so the next disc() call opens with the new opener;
// the track returns to 1.
void PlaybackService::setCdOpener(CdOpener opener) {
    cdHalt("stopped");
    disc_.reset();
    cdTrack_ = 1;
    cdOpener_ = std::move(opener);
}

// A non-empty folder gives an opener that reads tracks from that folder; otherwise the opener uses
// the drive. The lambdas keep the raw `log` pointer, which must still be valid whenever the opener
// runs.
PlaybackService::CdOpener PlaybackService::cdOpenerFor(const std::string& folder,
                                                       const DecoderOptions& options,
                                                       platform::EventLog* log) {
    if (!folder.empty())
        return [folder, options, log]() -> std::unique_ptr<CdSource> {
            std::unique_ptr<CdSource> disc = openCdFolder(folder, options);
            if (!disc && log) {
                log->write("cd_error", {{"error", "no CD tracks in " + folder}});
                log->diagnostic(platform::kDiagnosticMissingFile, folder,
                                "the folder given for the CD holds no audio tracks");
            }
            return disc;
        };
    return [log]() -> std::unique_ptr<CdSource> {
        std::string why;
        std::unique_ptr<CdSource> disc = openCdDrive(why);
        if (!disc && log) {
            log->write("cd_error", {{"error", why}});
            log->diagnostic(platform::kDiagnosticComponent, "audio CD",
                            why + " (--cd DIR plays the tracks from a folder)");
        }
        return disc;
    };
}

// Opens lazily on first use. A disc with no tracks is dropped, so the opener is tried again on the
// next call.
CdSource* PlaybackService::disc() {
    if (!disc_ && cdOpener_) disc_ = cdOpener_();
    if (disc_ && disc_->trackCount() < 1) disc_.reset();
    return disc_.get();
}

int PlaybackService::cdTrackCount() {
    CdSource* d = initialised() ? disc() : nullptr;
    return d ? d->trackCount() : 0;
}

int64_t PlaybackService::cdTrackLength(int track) {
    CdSource* d = initialised() ? disc() : nullptr;
    if (!d) return 0;
    // A negative track means the current one.
    return d->trackLengthMs(track < 0 ? cdTrack_ : track);
}

bool PlaybackService::cdPlaying() const { return cd_.voice != 0 && !engine_.ended(cd_.voice); }

// The start offset plus the mixed time, clamped to the track length. If kMixRate were 48000, 96000
// mixed frames would add 2000 ms to a 5000 ms start, giving 7000.
int64_t PlaybackService::cdPosition() const {
    if (cd_.voice == 0) return cd_.startMs;
    int64_t ms = cd_.startMs + engine_.mixedFrames(cd_.voice) * 1000 / kMixRate;
    if (disc_) ms = std::min(ms, disc_->trackLengthMs(cdTrack_));
    return ms;
}

// Logs the given reason only when the voice was still sounding; a voice that already ended logs
// "end".
void PlaybackService::cdHalt(const char* reason) {
    if (cd_.voice == 0) return;
    const bool wasPlaying = !engine_.ended(cd_.voice);
    engine_.stop(cd_.voice);
    cd_.voice = 0;
    cd_.paused = false;
    cd_.startMs = 0;
    logEvent("cd_stop", {{"track", cdTrack_}, {"reason", wasPlaying ? reason : "end"}});
}

// Halts the previous voice first and clamps the track into 1..count. The offset is converted at
// the decoder's own rate: 3000 ms at 22050 Hz seeks to frame 66150. A failed seek starts the track
// from 0. If the engine gives voice 0, false is returned and startMs is left unchanged. armPoll
// lets poll() see the end and continue to the next track.
bool PlaybackService::cdStart(int track, int64_t fromMs, bool continuous) {
    CdSource* d = disc();
    if (!d) return false;
    cdHalt("replaced");
    cdTrack_ = std::clamp(track, 1, d->trackCount());
    OpenResult opened = d->openTrack(cdTrack_);
    if (!opened.decoder) {
        lastError_ = errorCode(opened.error);
        logEvent("cd_error", {{"track", cdTrack_}, {"error", opened.message}});
        return false;
    }
    const StreamInfo& info = opened.decoder->info();
    const int64_t length = d->trackLengthMs(cdTrack_);
    fromMs = std::clamp<int64_t>(fromMs, 0, std::max<int64_t>(0, length));
    if (fromMs > 0 && !opened.decoder->seek(fromMs * info.sampleRate / 1000)) fromMs = 0;
    VoiceSettings settings;
    settings.volume = gain();
    cd_.voice = engine_.play(std::move(opened.decoder), settings);
    if (cd_.voice == 0) return false;
    cd_.startMs = fromMs;
    cd_.paused = false;
    cdContinuous_ = continuous;
    logEvent("cd_play", {{"track", cdTrack_}, {"file", d->trackName(cdTrack_)}});
    armPoll();
    return true;
}

// Returns false only when the service is not initialised, there is no disc, a start fails or the
// operation is unknown; operations that do nothing return true.
bool PlaybackService::cdOperation(int operation, int track) {
    if (!initialised()) return false;
    CdSource* d = disc();
    if (!d) return false;
    const int count = d->trackCount();
    switch (operation) {
    case 1:
        if (cdPlaying()) cdHalt("stopped");
        return true;
    // Operations 2 to 4 play continuously; 5 plays only the given track.
    case 2: return cdStart(cdTrack_, 0, true);
    // Next after the last track goes round to the first; previous stops at the first.
    case 3: return cdStart(cdTrack_ >= count ? 1 : cdTrack_ + 1, 0, true);
    case 4: return cdStart(std::max(1, cdTrack_ - 1), 0, true);
    case 5: return cdStart(std::clamp(track, 1, count), 0, false);
    case 6:
        if (!cdPlaying()) return true;
        cd_.paused = !cd_.paused;
        engine_.setPaused(cd_.voice, cd_.paused);
        return true;
    case 7:
        // When already playing, this toggles the pause like operation 6; otherwise it starts the
        // current track.
        if (cdPlaying()) return cdOperation(6);
        return cdStart(cdTrack_, 0, true);
    case 8:
    // Seeking restarts the track at the new offset, and a backward target below 0 is clamped to 0
    // by cdStart. Because cdStart always starts unpaused, an earlier pause is reapplied
    // afterwards.
    case 9: {
        if (!cdPlaying()) return true;
        const bool paused = cd_.paused;
        const int64_t target = cdPosition() + (operation == 8 ? kSkipMs : -kSkipMs);
        const int64_t length = d->trackLengthMs(cdTrack_);
        // Treated like the track's natural end in poll(): continue only in continuous mode when a
        // next track exists.
        if (operation == 8 && length > 0 && target >= length) {
            // Past the end: the track is over.
            const bool more = cdContinuous_ && cdTrack_ < count;
            cdHalt("end");
            return more ? cdStart(cdTrack_ + 1, 0, true) : true;
        }
        const bool ok = cdStart(cdTrack_, target, cdContinuous_);
        if (ok && paused) cdOperation(6);
        return ok;
    }
    default: return false;
    }
}

}  // namespace kvr::audio
