/*
 * Opens a media file with libavformat, picks one picture stream and its decoder, and serves
 * pictures by time. frameAt keeps two decoded frames: shown_, the frame on screen, and next_, the
 * one after it. It steps forward through decodeNext, promoting next_ to shown_ while next_ begins
 * at or before the asked time. Going back, or more than kSeekAheadMs ahead, first calls seekTo,
 * which flushes the decoder and clears both frames. The shown frame is converted into picture_
 * only when asked, and the result is cached by size until shown_ changes.
 */
#include "video/video_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <filesystem>
#include <mutex>
#include <utility>

namespace kvr::video {

namespace {

// Going further ahead than this decodes from the nearest key frame instead of frame by frame.
constexpr int64_t kSeekAheadMs = 2000;

// The log level is process-wide, and call_once sets it only once even when several threads open
// files.
void quietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Attached pictures, such as cover art, are video-typed streams but not moving pictures, so they
// are never chosen.
bool isPicture(const AVStream* st) {
    return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           (st->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
}

}  // namespace

const char* errorName(VideoError error) {
    switch (error) {
    case VideoError::None: return "no error";
    case VideoError::NotFound: return "file not found";
    case VideoError::NotMedia: return "not a media file";
    case VideoError::NoStreams: return "no stream that can be played";
    case VideoError::TooLarge: return "picture too large";
    }
    return "unknown error";
}

// FFmpeg's free functions accept null, so a file whose openStreams stopped midway is released the
// same way.
VideoFile::~VideoFile() {
    av_frame_free(&shown_);
    av_frame_free(&next_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
}

OpenVideoResult VideoFile::open(const std::string& path, const VideoLimits& limits) {
    quietLibraries();
    OpenVideoResult result;
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be inspected is reported as
    // not found.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        result.error = VideoError::NotFound;
        result.message = "the file does not exist";
        return result;
    }
    std::unique_ptr<VideoFile> file(new VideoFile());
    // On failure `file` is dropped when `result` is returned without it.
    result.error = file->openStreams(path, limits);
    switch (result.error) {
    case VideoError::None: result.file = std::move(file); break;
    case VideoError::NotFound: result.message = "the file cannot be read"; break;
    case VideoError::NotMedia: result.message = "not a media file FFmpeg can read"; break;
    case VideoError::NoStreams:
        result.message = "the file holds no picture or sound that can be decoded";
        break;
    case VideoError::TooLarge: result.message = "the video's picture is too large"; break;
    }
    return result;
}

VideoError VideoFile::openStreams(const std::string& path, const VideoLimits& limits) {
    limits_ = limits;
    if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0)
        return VideoError::NotMedia;
    if (avformat_find_stream_info(format_, nullptr) < 0) return VideoError::NotMedia;

    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVCodecParameters* par = format_->streams[i]->codecpar;
        // Only the presence of a decodable audio stream is recorded; the playback opens the sound
        // again on its own.
        if (par->codec_type == AVMEDIA_TYPE_AUDIO && avcodec_find_decoder(par->codec_id))
            info_.hasAudio = true;
    }
    // The best stream can be an attached picture, so the scan below falls back to the first real
    // picture stream.
    const int best = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (best >= 0 && isPicture(format_->streams[best])) {
        stream_ = best;
    } else {
        for (unsigned i = 0; i < format_->nb_streams; ++i)
            if (isPicture(format_->streams[i])) {
                stream_ = static_cast<int>(i);
                break;
            }
    }
    // duration counts AV_TIME_BASE units (microseconds): 12345678 gives 12345 ms.
    if (format_->duration > 0) info_.lengthMs = format_->duration / (AV_TIME_BASE / 1000);

    if (stream_ >= 0) {
        AVStream* st = format_->streams[stream_];
        const AVCodecParameters* par = st->codecpar;
        // The size is checked before the decoder allocates anything.
        if (par->width <= 0 || par->height <= 0 || par->width > limits.maxWidth ||
            par->height > limits.maxHeight ||
            static_cast<int64_t>(par->width) * par->height > limits.maxPixels)
            return VideoError::TooLarge;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (codec == nullptr) return VideoError::NoStreams;
        codec_ = avcodec_alloc_context3(codec);
        if (codec_ == nullptr || avcodec_parameters_to_context(codec_, par) < 0)
            return VideoError::NoStreams;
        // max_pixels makes the decoder itself refuse frames above the limit as well.
        codec_->max_pixels = limits.maxPixels;
        codec_->thread_count = 1;
        if (avcodec_open2(codec_, codec, nullptr) < 0) return VideoError::NoStreams;
        packet_ = av_packet_alloc();
        shown_ = av_frame_alloc();
        next_ = av_frame_alloc();
        if (!packet_ || !shown_ || !next_) return VideoError::NoStreams;
        info_.hasVideo = true;
        info_.width = par->width;
        info_.height = par->height;
        info_.codec = codec->name;
        const AVRational rate = av_guess_frame_rate(format_, st, nullptr);
        if (rate.num > 0 && rate.den > 0) info_.frameRate = av_q2d(rate);
        // An unknown frame rate, or one above 1000, falls back to 25 fps.
        if (info_.frameRate <= 0 || info_.frameRate > 1000) info_.frameRate = 25;
        if (info_.lengthMs <= 0 && st->duration > 0)
            info_.lengthMs = av_rescale_q(st->duration, st->time_base, AVRational{1, 1000});
        // Without a frame count in the stream it is estimated: 10000 ms at 25 fps gives 250.
        if (st->nb_frames > 0)
            info_.frameCount = st->nb_frames;
        else
            info_.frameCount =
                std::llround(static_cast<double>(info_.lengthMs) * info_.frameRate / 1000.0);
    }
    // An audio-only file opens with hasVideo false.
    if (!info_.hasVideo && !info_.hasAudio) return VideoError::NoStreams;
    return VideoError::None;
}

double VideoFile::frameDurationMs() const {
    // 25 fps gives 40 ms.
    return info_.frameRate > 0 ? 1000.0 / info_.frameRate : 40.0;
}

int64_t VideoFile::msOf(int64_t pts) const {
    const AVStream* st = format_->streams[stream_];
    // Subtracting the start time puts the first frame at 0 ms: with time base 1/90000, a pts of
    // 180000 and a start of 90000 give 1000 ms.
    if (st->start_time != AV_NOPTS_VALUE) pts -= st->start_time;
    return av_rescale_q(pts, st->time_base, AVRational{1, 1000});
}

bool VideoFile::decodeNext() {
    while (!ended_) {
        // EAGAIN means the decoder needs more packets; each loop below reads one and tries again.
        const int rc = avcodec_receive_frame(codec_, next_);
        if (rc == 0) {
            // A frame that grew beyond the limits (a stream that changes size) is not shown.
            if (next_->width <= 0 || next_->height <= 0 || next_->width > limits_.maxWidth ||
                next_->height > limits_.maxHeight ||
                static_cast<int64_t>(next_->width) * next_->height > limits_.maxPixels) {
                av_frame_unref(next_);
                continue;
            }
            const int64_t pts = next_->best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE)
                nextMs_ = msOf(pts);
            else
                nextMs_ = haveShown_ ? shownMs_ + std::llround(frameDurationMs()) : 0;
            if (nextMs_ < 0) nextMs_ = 0;
            haveNext_ = true;
            return true;
        }
        // After the flush the decoder reports end of stream here, not EAGAIN, which ends decoding.
        if (rc != AVERROR(EAGAIN)) {
            ended_ = true;
            break;
        }
        // A decoder that still asks for input after the flush has nothing left to give.
        if (drained_) {
            ended_ = true;
            break;
        }
        if (av_read_frame(format_, packet_) < 0) {
            avcodec_send_packet(codec_, nullptr);  // the decoder gives back what it still holds
            drained_ = true;
            continue;
        }
        // Packets of other streams are dropped.
        if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
    }
    return false;
}

bool VideoFile::seekTo(int64_t ms) {
    const AVStream* st = format_->streams[stream_];
    int64_t ts = av_rescale_q(ms, AVRational{1, 1000}, st->time_base);
    if (st->start_time != AV_NOPTS_VALUE) ts += st->start_time;
    // When the timestamp seek fails, a byte seek to the start is tried instead, and decoding then
    // walks forward from there.
    if (av_seek_frame(format_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE) < 0)
        return false;
    avcodec_flush_buffers(codec_);
    av_frame_unref(shown_);
    av_frame_unref(next_);
    // With no shown frame, frameAt decodes afresh from the new place.
    haveShown_ = haveNext_ = ended_ = drained_ = false;
    converted_ = false;
    return true;
}

const gfx::Surface* VideoFile::frameAt(int64_t ms, int width, int height) {
    if (!info_.hasVideo) return nullptr;
    if (ms < 0) ms = 0;
    if (haveShown_) {
        const bool back = ms < shownMs_;
        // With shownMs_ at 1000 and ms at 3500 it seeks, unless the next frame already begins
        // after 3500, in which case the shown frame is still the right one.
        const bool farAhead =
            !ended_ && ms - shownMs_ > kSeekAheadMs && (!haveNext_ || nextMs_ <= ms);
        if (back || farAhead) seekTo(ms);
    }
    auto promote = [this] {
        // Swapping reuses the old shown frame's buffers for the next decode.
        std::swap(shown_, next_);
        av_frame_unref(next_);
        shownMs_ = nextMs_;
        haveShown_ = true;
        haveNext_ = false;
        converted_ = false;
    };
    // The first frame is shown even when it begins after ms.
    if (!haveShown_) {
        if (!haveNext_ && !decodeNext()) return nullptr;
        promote();
    }
    // At the end of the stream the loop stops and the last frame stays shown.
    for (;;) {
        if (!haveNext_ && !decodeNext()) break;
        if (nextMs_ > ms) break;
        promote();
    }
    // 1000 ms at 40 ms per frame gives index 25.
    shownIndex_ = std::llround(static_cast<double>(shownMs_) / frameDurationMs());
    if (width <= 0 || height <= 0) {
        width = shown_->width;
        height = shown_->height;
    }
    if (!convertShown(width, height)) return nullptr;
    return &picture_;
}

bool VideoFile::convertShown(int w, int h) {
    // A failure is cached too, so asking again at the same size does not retry the conversion.
    if (converted_ && convertedWidth_ == w && convertedHeight_ == h) return convertedOk_;
    converted_ = true;
    convertedOk_ = false;
    convertedWidth_ = w;
    convertedHeight_ = h;
    // The product is taken in 64 bits, so large sizes do not overflow.
    if (static_cast<int64_t>(w) * h > limits_.maxPixels) return false;
    // The surface is only reallocated when the size changes.
    if (picture_.width() != w || picture_.height() != h) picture_ = gfx::Surface(w, h);
    if (!picture_.valid()) return false;
    convertedOk_ = converter_.convert(*shown_, picture_);
    return convertedOk_;
}

}  // namespace kvr::video
