// A video file playing in time: the position, the rate, mute and the sound. The picture is
// decoded for the position on demand (frame()), so a picture taken at any moment shows the frame
// of that moment.
//
// Timing: with sound, the position follows the mixer (the frames of the video's voice the mixer
// has taken), so picture and sound stay together; between two mixer blocks and after the sound
// has ended it runs on the event loop's clock. Without sound, or at a rate other than 1 (the
// mixer does not change speed, so the sound is left out), the clock alone times it. A headless
// run moves both with its virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "audio/decoder.h"
#include "audio/sound_engine.h"
#include "video/video_file.h"

namespace kvr::video {

struct PlaybackServices {
    std::function<uint64_t()> now;        // ms; required
    audio::SoundEngine* sound = nullptr;  // null or not running: no sound
};

class Playback {
public:
    // `path` is the file `file` was opened from (its sound is opened from it again).
    Playback(std::unique_ptr<VideoFile> file, std::string path, PlaybackServices services);
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    const VideoInfo& info() const { return file_->info(); }
    const std::string& path() const { return path_; }
    double frameDurationMs() const { return file_->frameDurationMs(); }

    void play();
    void pause();
    bool running() const { return running_; }
    // To `ms`, within 0 and the length.
    void seek(int64_t ms);
    // The position in ms, never beyond the length (when the length is known).
    int64_t position();
    // Running and at (or past) the end.
    bool atEnd();

    // Rates at or below 0 are refused (false).
    bool setRate(double rate);
    double rate() const { return rate_; }
    void setMuted(bool muted);
    bool muted() const { return muted_; }
    // Whether a voice of the mixer is playing the sound now.
    bool soundPlaying() const { return voice_ != 0; }

    // The picture at the current position, scaled to width × height (0: the video's own size);
    // null for audio only.
    const gfx::Surface* frame(int width = 0, int height = 0);
    // The picture at `ms`, moving nothing (the poster is taken this way).
    const gfx::Surface* frameAt(int64_t ms) { return file_->frameAt(ms); }
    // Index of the frame shown at the current position (decodes it when needed).
    int64_t currentFrame();
    int64_t frameIndex() const { return file_->frameIndex(); }

private:
    int64_t clampToLength(int64_t ms) const;
    void startSound();
    void stopSound();

    std::unique_ptr<VideoFile> file_;
    std::string path_;
    PlaybackServices services_;
    bool running_ = false;
    double rate_ = 1.0;
    bool muted_ = false;
    // Where the position was at clock time anchorNow_.
    int64_t anchorMs_ = 0;
    uint64_t anchorNow_ = 0;
    // The sound: its decoder while no voice plays it, the voice while one does.
    std::unique_ptr<audio::Decoder> sound_;
    bool soundOpened_ = false;
    audio::VoiceId voice_ = 0;
    int64_t voiceStartMs_ = 0;
    int64_t lastMixed_ = -1;
};

}  // namespace kvr::video
