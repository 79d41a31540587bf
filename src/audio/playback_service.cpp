/*
 * Plays sounds through a fixed array of slots plus one CD voice, on top of an engine. Each slot
 * keeps a file path, an open decoder, and an engine voice id while it sounds. The decoder moves
 * into the engine on play and comes back from engine_.stop, so while a voice exists the slot's
 * decoder is null. open() must come before play(). Every start arms a poll timer; poll() logs
 * endings, posts a message for the background and stream slots, continues the CD, and kills the
 * timer once nothing sounds.
 */
#include "audio/playback_service.h"

#include <algorithm>
#include <filesystem>

#include "audio/engine_errors.h"
#include "audio/mix_format.h"
#include "base/ascii.h"

namespace kvr::audio {

namespace {

// A rate of 0 or less gives 0; 66150 frames at 22050 Hz give 3000 ms.
int64_t framesToMs(int64_t frames, int rate) { return rate > 0 ? frames * 1000 / rate : 0; }

}  // namespace

PlaybackService::PlaybackService(platform::AudioDevice& device, PlaybackHost host,
                                 DecoderOptions options)
    : host_(host), options_(std::move(options)), engine_(device) {}

PlaybackService::~PlaybackService() { stopEngine(); }

// Stops any running engine first, closing every slot. Output types other than 1 and 2 run silently
// with status 0. On success the status is the type; on failure it is -kErrInit, and the failure is
// logged, reported as a diagnostic, and shown in a box unless errors are quiet. Returns the type
// or 0.
int PlaybackService::startEngine(int outputType) {
    stopEngine();
    if (outputType != 1 && outputType != 2) {
        status_ = 0;
        return 0;
    }
    std::string deviceError;
    if (engine_.start(deviceError)) {
        status_ = outputType;
        engine_.setMasterGain(1.0f);
        return outputType;
    }
    lastError_ = kErrInit;
    status_ = -kErrInit;
    // The wording depends on the output type, and the error name is appended.
    std::string warning =
        outputType == 1
            ? "FMOD couldn't initialize DirectSound sound device.\nKorvander will run without "
              "sound support.\n\n"
            : "FMOD couldn't initialize Windows Multimedia sound\ndevice. Korvander will run "
              "without sound support.\n\n";
    warning += errorName(kErrInit);
    logEvent("sound_error", {{"slot", -1}, {"file", ""}, {"error", deviceError}});
    if (host_.log)
        host_.log->diagnostic(platform::kDiagnosticComponent, "sound output",
                              "the sound device cannot be opened (" + deviceError +
                                  "); the project plays without sound");
    if (!host_.quietErrors && host_.messages) {
        platform::MessageRequest box{warning, "FMOD Warning", platform::Buttons::Ok,
                                     platform::Icon::Warning, true};
        host_.messages->show(box);
    }
    return 0;
}

// Does nothing unless the engine runs. Slots and the CD are stopped while the engine is still
// live, before engine_.stop().
void PlaybackService::stopEngine() {
    if (!engine_.running()) return;
    for (int i = 0; i < kSlots; ++i) closeSlot(i, "stopped");
    cdHalt("stopped");
    if (host_.loop) host_.loop->killTimer(kPollTimer);
    engine_.stop();
    visual_.engineStopped();
}

void PlaybackService::logEvent(const char* event, nlohmann::ordered_json fields) {
    if (host_.log) host_.log->write(event, fields);
}

float PlaybackService::gain() const {
    // Volume 0..100 becomes the engine's 0..255 (rounded), then 0..1.
    const int engineVolume = static_cast<int>(volume_ * 2.55 + 0.5);
    return static_cast<float>(engineVolume) / 255.0f;
}

// Sets the timer only when it is not already set.
void PlaybackService::armPoll() {
    if (host_.loop && !host_.loop->hasTimer(kPollTimer))
        host_.loop->setTimer(kPollTimer, kPollPeriodMs);
}

void PlaybackService::setFile(int slot, const std::string& path) {
    if (valid(slot)) slots_[static_cast<size_t>(slot)].file = path;
}

const std::string& PlaybackService::file(int slot) const {
    // Out-of-range slots get a reference to this static empty string, so the returned reference
    // stays valid.
    static const std::string kNone;
    return slot >= 0 && slot < kSlots ? slots_[static_cast<size_t>(slot)].file : kNone;
}

const StreamInfo* PlaybackService::info(int slot) const {
    if (slot < 0 || slot >= kSlots || !slots_[static_cast<size_t>(slot)].opened) return nullptr;
    return &slots_[static_cast<size_t>(slot)].info;
}

// Halts the slot's voice and discards its decoder before reopening. Only the background, stream
// and probe slots keep accurateMp3. A failure on the probe slot is logged but gets no diagnostic
// or message box. On success, loop, pause and start offset are reset.
bool PlaybackService::open(int index, bool loop) {
    if (!valid(index)) return false;
    Slot& slot = slots_[static_cast<size_t>(index)];
    halt(slot, index, "replaced");
    slot.decoder.reset();
    slot.opened = false;
    DecoderOptions options = options_;
    // Only the background, stream and probe slots measure MP3 files exactly.
    if (index != kBackgroundSlot && index != kStreamSlot && index != kProbeSlot)
        options.accurateMp3 = false;
    OpenResult result = openDecoder(slot.file, options);
    if (!result.decoder) {
        lastError_ = errorCode(result.error);
        logEvent("sound_error", {{"slot", index}, {"file", slot.file}, {"error", result.message}});
        if (host_.log && index != kProbeSlot)
            host_.log->diagnostic(lastError_ == kErrFileNotFound ? platform::kDiagnosticMissingFile
                                                                 : platform::kDiagnosticRefused,
                                  slot.file, "the sound cannot be played: " + result.message);
        if (index != kProbeSlot && !host_.quietErrors && host_.messages) {
            std::string text = errorName(lastError_);
            if (lastError_ == kErrFileNotFound) text += " : " + slot.file;
            host_.messages->show(platform::MessageRequest{text, "FMOD Error", platform::Buttons::Ok,
                                                          platform::Icon::None, true});
        }
        return false;
    }
    lastError_ = kErrNone;
    slot.info = result.decoder->info();
    slot.decoder = std::move(result.decoder);
    slot.opened = true;
    slot.loop = loop;
    slot.paused = false;
    slot.startMs = 0;
    return true;
}

// Returns true at once when the voice still sounds. A voice that ended takes its decoder back and
// rewinds it; if that fails, the slot needs open() again. After a failed engine_.play, the decoder
// has been moved out, so the slot is marked not opened.
bool PlaybackService::play(int index) {
    if (!valid(index)) return false;
    Slot& slot = slots_[static_cast<size_t>(index)];
    if (!slot.opened) return false;
    if (slot.voice != 0) {
        if (!engine_.ended(slot.voice)) return true;  // it plays already
        // Played to its end: it starts again from the beginning.
        slot.decoder = engine_.stop(slot.voice);
        slot.voice = 0;
        slot.startMs = 0;
        if (!slot.decoder || !slot.decoder->seek(0)) {
            slot.decoder.reset();
            slot.opened = false;
            lastError_ = kErrPlay;
            return false;
        }
    }
    if (!slot.decoder) return false;
    VoiceSettings settings;
    settings.volume = gain();
    settings.pan = slot.pan;
    settings.loop = slot.loop;
    slot.voice = engine_.play(std::move(slot.decoder), settings);
    slot.paused = false;
    if (slot.voice == 0) {
        slot.opened = false;
        lastError_ = kErrPlay;
        return false;
    }
    lastError_ = kErrNone;
    logEvent("sound_start", {{"slot", index}, {"file", slot.file}, {"loop", slot.loop}});
    armPoll();
    return true;
}

// With toggle the pause flips; without it the voice is paused. Nothing happens unless a voice is
// sounding.
void PlaybackService::pause(int index, bool toggle) {
    if (!valid(index)) return;
    Slot& slot = slots_[static_cast<size_t>(index)];
    if (slot.voice == 0 || engine_.ended(slot.voice)) return;
    slot.paused = toggle ? !slot.paused : true;
    engine_.setPaused(slot.voice, slot.paused);
}

// Takes the decoder back from the engine. Only a voice still sounding is logged, since poll() has
// already logged an end.
void PlaybackService::halt(Slot& slot, int index, const char* reason) {
    if (slot.voice == 0) return;
    const bool wasPlaying = !engine_.ended(slot.voice);
    slot.decoder = engine_.stop(slot.voice);
    slot.voice = 0;
    slot.paused = false;
    if (wasPlaying)
        logEvent("sound_stop", {{"slot", index}, {"file", slot.file}, {"reason", reason}});
}

// Rewinds, so the next play() starts at 0. If the rewind fails, the slot must be reopened.
void PlaybackService::stop(int index) {
    if (!valid(index)) return;
    Slot& slot = slots_[static_cast<size_t>(index)];
    halt(slot, index, "stopped");
    // A stopped sound plays from its beginning when it is played again.
    if (slot.decoder && !slot.decoder->seek(0)) {
        slot.decoder.reset();
        slot.opened = false;
    }
    slot.startMs = 0;
}

// Does not check the index; callers pass 0..kSlots-1.
void PlaybackService::closeSlot(int index, const char* reason) {
    Slot& slot = slots_[static_cast<size_t>(index)];
    halt(slot, index, reason);
    slot.decoder.reset();
    slot.opened = false;
    slot.file.clear();
    slot.startMs = 0;
    slot.info = StreamInfo{};
}

void PlaybackService::close(int index) {
    if (valid(index)) closeSlot(index, "stopped");
}

int64_t PlaybackService::length(int index) const {
    if (!valid(index)) return 0;
    const Slot& slot = slots_[static_cast<size_t>(index)];
    // A negative frame count means the length is unknown, reported as 0.
    if (!slot.opened || slot.info.frames < 0) return 0;
    return framesToMs(slot.info.frames, slot.info.sampleRate);
}

// A slot without a voice reports its start offset, and an ended voice reports the full length. A
// looping slot wraps: with length 4000, start 3000 and 2500 ms mixed, 5500 % 4000 gives 1500.
int64_t PlaybackService::position(int index) const {
    if (!valid(index)) return 0;
    const Slot& slot = slots_[static_cast<size_t>(index)];
    if (slot.voice == 0) return slot.startMs;
    const int64_t len = length(index);
    if (engine_.ended(slot.voice)) return len;
    int64_t ms = slot.startMs + framesToMs(engine_.mixedFrames(slot.voice), kMixRate);
    if (len > 0) ms = slot.loop ? ms % len : std::min(ms, len);
    return ms;
}

// Clamps the target to 0..length, or to 0 and up when the length is unknown. It takes the decoder
// back and seeks at the decoder's own rate. It restarts only a voice that was sounding, keeping
// its pause; otherwise startMs holds the position for the next play().
void PlaybackService::seek(int index, int64_t amount, bool relative) {
    if (!valid(index)) return;
    Slot& slot = slots_[static_cast<size_t>(index)];
    if (!slot.opened) return;
    int64_t target = (relative ? position(index) : 0) + amount;
    const int64_t len = length(index);
    target = std::max<int64_t>(0, len > 0 ? std::min(target, len) : target);
    const bool wasPlaying = slot.voice != 0 && !engine_.ended(slot.voice);
    const bool wasPaused = slot.paused;
    if (slot.voice != 0) {
        slot.decoder = engine_.stop(slot.voice);
        slot.voice = 0;
    }
    // Without a decoder there is nothing to seek or restart.
    if (!slot.decoder) return;
    const int64_t frame = target * slot.info.sampleRate / 1000;
    if (!slot.decoder->seek(frame)) {
        lastError_ = kErrPlay;
        // Where it cannot go, the sound starts again from the beginning.
        if (!slot.decoder->seek(0)) return;
        target = 0;
    }
    slot.startMs = target;
    if (!wasPlaying) return;
    VoiceSettings settings;
    settings.volume = gain();
    settings.pan = slot.pan;
    settings.loop = slot.loop;
    settings.paused = wasPaused;
    slot.voice = engine_.play(std::move(slot.decoder), settings);
    slot.paused = wasPaused;
    armPoll();
}

bool PlaybackService::playing(int index) const {
    if (!valid(index)) return false;
    const Slot& slot = slots_[static_cast<size_t>(index)];
    return slot.voice != 0 && !engine_.ended(slot.voice);
}

bool PlaybackService::paused(int index) const {
    // Paused counts only while the voice still sounds.
    return playing(index) && slots_[static_cast<size_t>(index)].paused;
}

void PlaybackService::setPan(int index, float pan) {
    if (!valid(index)) return;
    Slot& slot = slots_[static_cast<size_t>(index)];
    slot.pan = std::clamp(pan, -1.0f, 1.0f);
    // A live voice gets the new gains now; otherwise the pan is used at the next play.
    if (slot.voice != 0) engine_.setGains(slot.voice, gain(), slot.pan);
}

void PlaybackService::stopAll() {
    if (!initialised()) return;
    for (int i = 0; i < kSlots; ++i) closeSlot(i, "stopped");
    if (cdPlaying()) cdHalt("stopped");
}

int PlaybackService::setVolume(int percent) {
    // The volume is stored even before initialisation, so later plays use it; the CD is always
    // centred.
    volume_ = std::clamp(percent, 0, 100);
    if (!initialised()) return volume_;
    for (Slot& slot : slots_)
        if (slot.voice != 0) engine_.setGains(slot.voice, gain(), slot.pan);
    if (cd_.voice != 0) engine_.setGains(cd_.voice, gain(), 0.0f);
    return volume_;
}

// Extensions are searched anywhere after the first character, not only at the end, so "a.mp3.bak"
// picks slot 1. The first group that matches wins, in the order shown. For any recognised name,
// background selects kBackgroundSlot; unrecognised names give -1 even for background.
int PlaybackService::slotForName(const std::string& name, bool background) {
    const std::string lower = ascii::lower(name);
    auto has = [&](const char* ext) { return lower.find(ext, 1) != std::string::npos; };
    int slot = -1;
    if (has(".mp3") || has(".ogg") || has(".wma") || has(".asf"))
        slot = 1;
    else if (has(".wav"))
        slot = 2;
    else if (has(".mid") || has(".rmi"))
        slot = 3;
    else if (has(".mod") || has(".s3m") || has(".xm") || has(".it"))
        slot = 4;
    if (slot < 0) return -1;
    return background ? kBackgroundSlot : slot;
}

// Leaves every slot untouched when the name is not recognised or the file does not exist.
// stopAllFirst closes all slots and the CD; otherwise only the target slot is closed.
bool PlaybackService::playFile(const std::string& path, bool loop, bool play, bool background,
                               bool stopAllFirst, int* slotOut) {
    if (!initialised()) return false;
    const int slot = slotForName(path, background);
    if (slot < 0) return false;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    if (stopAllFirst)
        stopAll();
    else
        closeSlot(slot, "replaced");
    setFile(slot, path);
    if (!open(slot, loop)) return false;
    if (slotOut) *slotOut = slot;
    // With play false the sound is only opened.
    return play ? this->play(slot) : true;
}

// For each voice the engine reports as ended, a matching slot keeps its voice id, so playing()
// turns false but halt() later skips the log. The background and stream slots post
// kStreamEndMessage with their index. A CD track played continuously moves on to the next track.
// Once neither the CD nor any slot sounds, the poll timer is killed.
void PlaybackService::poll() {
    if (!initialised()) return;
    for (VoiceId ended : engine_.poll()) {
        for (int i = 0; i < kSlots; ++i) {
            Slot& slot = slots_[static_cast<size_t>(i)];
            if (slot.voice != ended) continue;
            logEvent("sound_stop", {{"slot", i}, {"file", slot.file}, {"reason", "end"}});
            if ((i == kBackgroundSlot || i == kStreamSlot) && host_.loop)
                host_.loop->post(platform::PostedMessage{kStreamEndMessage, i, 0, {}});
        }
        if (ended == cd_.voice && cd_.voice != 0) {
            // A track played on continues with the next one; the last one stops the disc.
            const bool more = cdContinuous_ && disc_ && cdTrack_ < disc_->trackCount();
            cdHalt("end");
            if (more) cdStart(cdTrack_ + 1, 0, true);
        }
    }
    bool any = cdPlaying();
    for (int i = 0; i < kSlots; ++i) any = any || playing(i);
    if (!any && host_.loop) host_.loop->killTimer(kPollTimer);
}

}  // namespace kvr::audio
