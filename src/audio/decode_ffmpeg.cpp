// Everything the other decoders do not know (WMA, ASF, AAC, MP3 inside WAV ...) through FFmpeg:
// libavformat demuxes, libavcodec decodes, libswresample turns the samples into interleaved
// float stereo at the file's own rate.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <mutex>
#include <vector>

#include "audio/decoders.h"

namespace kvr::audio {

namespace {

// Owns every FFmpeg object of one open file. The destructor's free calls accept members that are
// still null, so an open() that failed halfway is cleaned up here as well.
class FfmpegDecoder : public Decoder {
public:
    ~FfmpegDecoder() override {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        swr_free(&swr_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
    }

    // The steps run in order: demux, pick a stream, open a codec, set up the resampler, allocate a
    // frame and a packet. Any failure sets `error` and returns false, and the destructor releases
    // what was already made.
    bool open(const std::string& path, std::string& error) {
        if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format_, nullptr) < 0) {
            error = "not a sound file FFmpeg can read";
            return false;
        }
        const AVCodec* codec = nullptr;
        // Picks FFmpeg's preferred audio stream together with a decoder for it.
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) {
            error = "the file holds no sound FFmpeg can decode";
            return false;
        }
        AVStream* st = format_->streams[stream_];
        codec_ = avcodec_alloc_context3(codec);
        // Rates outside 1,000 to 768,000 Hz, and streams without channels, are rejected.
        if (!codec_ || avcodec_parameters_to_context(codec_, st->codecpar) < 0 ||
            avcodec_open2(codec_, codec, nullptr) < 0 || codec_->sample_rate < 1000 ||
            codec_->sample_rate > 768000 || codec_->ch_layout.nb_channels < 1) {
            error = "the file's sound cannot be decoded";
            return false;
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // Any input layout and sample format is converted to interleaved float stereo at the
        // input's own rate, so no resampling takes place.
        if (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, codec_->sample_rate,
                                &codec_->ch_layout, codec_->sample_fmt, codec_->sample_rate, 0,
                                nullptr) < 0 ||
            swr_init(swr_) < 0) {
            error = "the file's sound cannot be converted";
            return false;
        }
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!frame_ || !packet_) {
            error = "out of memory";
            return false;
        }
        info_.sampleRate = codec_->sample_rate;
        info_.channels = 2;
        // The stream's duration is rescaled from its time base. Failing that, the container's
        // duration in AV_TIME_BASE units is used. For example, 10,000,000 at 44,100 Hz gives
        // 441,000 frames. If neither is known, frames keeps its default.
        if (st->duration > 0)
            info_.frames = av_rescale_q(st->duration, st->time_base, {1, info_.sampleRate});
        else if (format_->duration > 0)
            info_.frames = av_rescale(format_->duration, info_.sampleRate, AV_TIME_BASE);
        info_.format = std::string("ffmpeg:") + codec->name;
        return true;
    }

    const StreamInfo& info() const override { return info_; }

    // pending_ holds interleaved stereo, and pendingPos_ counts the frames already handed out.
    // Leftovers are copied first, then more is decoded until the request is met or decoding ends.
    long read(float* out, long frames) override {
        long done = 0;
        while (done < frames) {
            if (pendingPos_ < pending_.size() / 2) {
                size_t n = std::min<size_t>(static_cast<size_t>(frames - done),
                                            pending_.size() / 2 - pendingPos_);
                std::copy_n(pending_.begin() + static_cast<long>(pendingPos_ * 2), n * 2,
                            out + done * 2);
                pendingPos_ += n;
                done += static_cast<long>(n);
                continue;
            }
            if (!decodeMore()) break;
        }
        return done;
    }

    // The frame is converted to the stream's time base, offset by its start time.
    // AVSEEK_FLAG_BACKWARD lands at or before the target, and convert() drops the surplus through
    // skipTo_. A target past the end is not rejected here.
    bool seek(int64_t frame) override {
        if (frame < 0) return false;
        AVStream* st = format_->streams[stream_];
        int64_t ts = av_rescale_q(frame, {1, info_.sampleRate}, st->time_base);
        if (st->start_time != AV_NOPTS_VALUE) ts += st->start_time;
        if (av_seek_frame(format_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
        avcodec_flush_buffers(codec_);
        pending_.clear();
        pendingPos_ = 0;
        ended_ = false;
        skipTo_ = frame;
        return true;
    }

private:
    // Decodes the next frame into `pending_`; false at the end.
    bool decodeMore() {
        // This follows libavcodec's receive/send protocol: a frame is asked for first, and EAGAIN
        // means another packet is needed. At the end of input, a null packet starts draining,
        // after which receive ends with EOF. Any other error also ends the stream.
        while (!ended_) {
            int rc = avcodec_receive_frame(codec_, frame_);
            if (rc == 0) {
                convert();
                av_frame_unref(frame_);
                // A frame that yields no frames to hand out, for example one dropped whole after a
                // seek, makes the loop continue.
                if (pendingPos_ < pending_.size() / 2) return true;
                continue;
            }
            if (rc == AVERROR_EOF) {
                ended_ = true;
                break;
            }
            if (rc != AVERROR(EAGAIN)) {
                ended_ = true;
                break;
            }
            rc = av_read_frame(format_, packet_);
            if (rc < 0) {
                avcodec_send_packet(codec_, nullptr);  // drain what the decoder still holds
                continue;
            }
            // Packets of other streams are discarded.
            if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
        }
        return false;
    }

    void convert() {
        // swr_get_out_samples gives an upper bound. The buffer is shrunk to what swr_convert
        // actually produced.
        const int outFrames = swr_get_out_samples(swr_, frame_->nb_samples);
        if (outFrames <= 0) return;
        pending_.resize(static_cast<size_t>(outFrames) * 2);
        // Packed float output has a single plane.
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(pending_.data())};
        const int got =
            swr_convert(swr_, outPlanes, outFrames,
                        const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
        pending_.resize(got > 0 ? static_cast<size_t>(got) * 2 : 0);
        pendingPos_ = 0;
        // After a seek, the frames before the wanted one are dropped.
        if (skipTo_ >= 0 && frame_->pts != AV_NOPTS_VALUE) {
            AVStream* st = format_->streams[stream_];
            int64_t pts = frame_->pts;
            if (st->start_time != AV_NOPTS_VALUE) pts -= st->start_time;
            const int64_t first = av_rescale_q(pts, st->time_base, {1, info_.sampleRate});
            const int64_t drop = skipTo_ - first;
            if (drop > 0) pendingPos_ = std::min(pending_.size() / 2, static_cast<size_t>(drop));
            if (first + static_cast<int64_t>(pending_.size() / 2) > skipTo_) skipTo_ = -1;
        }
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int stream_ = -1;
    StreamInfo info_;
    std::vector<float> pending_;
    size_t pendingPos_ = 0;
    bool ended_ = false;
    // -1 means no seek is pending.
    int64_t skipTo_ = -1;
};

}  // namespace

// FFmpeg logging is silenced once per process. On failure the decoder is destroyed, `error` says
// why, and null is returned.
std::unique_ptr<Decoder> openFfmpeg(const std::string& path, std::string& error) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    auto decoder = std::make_unique<FfmpegDecoder>();
    if (!decoder->open(path, error)) return nullptr;
    return decoder;
}

}  // namespace kvr::audio
