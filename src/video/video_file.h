// One video file as pictures in time: libavformat demuxes it, libavcodec decodes its video
// stream and the frame converter (libswscale) turns each shown frame into the canvas's 32-bit
// pixels at the asked size. Audio-only files open too (no pictures); their sound is played by the
// playback.
//
// Sizes are checked before anything is allocated: a stream larger than the limits is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gfx/surface.h"
#include "video/frame_converter.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace kvr::video {

enum class VideoError {
    None,
    NotFound,   // no such file, or it cannot be read
    NotMedia,   // no demuxer recognises it, or it is damaged
    NoStreams,  // neither a picture nor a sound stream that can be decoded
    TooLarge,   // the picture is larger than the limits
};

struct VideoLimits {
    int maxWidth = 8192;
    int maxHeight = 8192;
    int64_t maxPixels = gfx::Surface::kMaxPixels;
};

struct VideoInfo {
    bool hasVideo = false;
    bool hasAudio = false;
    int width = 0, height = 0;
    int64_t lengthMs = 0;    // 0 when not known
    int64_t frameCount = 0;  // 0 for audio only
    double frameRate = 0;    // frames per second; 0 for audio only
    std::string codec;       // the picture's codec name ("" for audio only)
};

struct OpenVideoResult;

class VideoFile {
public:
    ~VideoFile();
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    static OpenVideoResult open(const std::string& path, const VideoLimits& limits = {});

    const VideoInfo& info() const { return info_; }
    // Milliseconds one frame lasts (40 when the file does not say).
    double frameDurationMs() const;

    // The frame shown at `ms` from the start: the last frame that begins at or before it (the
    // first frame before it begins, the last one after the end), scaled to width × height (the
    // video's own size when either is 0). Decodes forward from the frame shown last and seeks
    // when asked to go back or far ahead. Null for audio only, when no frame decodes or when the
    // size is refused.
    const gfx::Surface* frameAt(int64_t ms, int width = 0, int height = 0);
    // Index and start time of the frame frameAt returned last (-1 before any).
    int64_t frameIndex() const { return shownIndex_; }
    int64_t frameTimeMs() const { return shownMs_; }

private:
    VideoFile() = default;
    VideoError openStreams(const std::string& path, const VideoLimits& limits);
    // Decodes the next frame into `next_`; false at the end of the stream.
    bool decodeNext();
    bool seekTo(int64_t ms);
    int64_t msOf(int64_t pts) const;
    bool convertShown(int width, int height);

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* shown_ = nullptr;  // the frame of shownMs_ (not converted until asked)
    AVFrame* next_ = nullptr;   // the frame after it, when decoded
    FrameConverter converter_;
    int stream_ = -1;
    VideoLimits limits_;
    VideoInfo info_;
    bool haveShown_ = false, haveNext_ = false, ended_ = false, drained_ = false;
    int64_t shownMs_ = -1, nextMs_ = -1, shownIndex_ = -1;
    bool converted_ = false, convertedOk_ = false;
    int convertedWidth_ = 0, convertedHeight_ = 0;
    gfx::Surface picture_;
};

struct OpenVideoResult {
    std::unique_ptr<VideoFile> file;
    VideoError error = VideoError::None;
    std::string message;  // one sentence when it failed
};

// A short text for an error ("file not found" ...).
const char* errorName(VideoError error);

}  // namespace kvr::video
