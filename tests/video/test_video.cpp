/*
 * Encodes small synthetic videos with the FFmpeg libraries and provides colour checks for the
 * tests that decode them. writeTestVideo picks the container from the path's extension and adds a
 * YUV420P video stream from the named encoder. When audioHz is above zero it also adds a mono
 * 16-bit PCM sine tone. Frame i is filled with frameColour(i), and audio chunks are written after
 * each frame so the audio keeps pace with the video. Writer owns every libav object and frees it
 * on any return, so the early error returns need no cleanup.
 */
#include "test_video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdlib>

namespace kvr::video::test {

namespace {

// Frame i takes entry i % 10, so frame 12 reuses entry 2.
constexpr uint32_t kPalette[] = {0xE02020, 0x20C020, 0x2040E0, 0xE0E020, 0x20E0E0,
                                 0xE020E0, 0xF0F0F0, 0x808080, 0xF08020, 0x602080};

struct Writer {
    AVFormatContext* oc = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* vs = nullptr;
    AVStream* as = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    // Frames, the packet and the codec contexts are freed before the file is closed (only when the
    // format uses one) and the format context is freed.
    ~Writer() {
        av_frame_free(&frame);
        av_frame_free(&sound);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (oc && !(oc->oformat->flags & AVFMT_NOFILE)) avio_closep(&oc->pb);
        avformat_free_context(oc);
    }
    // Sends one frame, or a null frame to flush, and then writes out every packet the encoder has
    // ready. EAGAIN means it needs more input and EOF means the flush is done; both count as
    // success. Timestamps are rescaled from the codec time base to the stream's, because the muxer
    // may change the stream time base when the header is written.
    bool drain(AVCodecContext* c, AVStream* s, AVFrame* f) {
        if (avcodec_send_frame(c, f) < 0) return false;
        for (;;) {
            const int rc = avcodec_receive_packet(c, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return false;
            av_packet_rescale_ts(packet, c->time_base, s->time_base);
            packet->stream_index = s->index;
            if (av_interleaved_write_frame(oc, packet) < 0) return false;
        }
    }
};

// Converts the colour to limited-range Y, U and V. For example, 0xF0F0F0 gives Y = 16 + 0.859 *
// 240 ≈ 222 and U = V = 128, since the chroma coefficients cancel for grey.
void fill(AVFrame* f, uint32_t rgb, int index, bool pattern) {
    auto yuv = [](uint32_t c, int& y, int& u, int& v) {
        const double r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        y = static_cast<int>(std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b));
        u = static_cast<int>(std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b));
        v = static_cast<int>(std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b));
    };
    int y, u, v;
    yuv(rgb, y, u, v);
    for (int j = 0; j < f->height; ++j)
        for (int i = 0; i < f->width; ++i) {
            int value = y;
            // Every fourth 16-pixel stripe becomes a vertical ramp falling from 235, shifted 4
            // pixels per frame. At frame 0, column 0 is on a ramp and column 16 is flat.
            if (pattern && ((i + index * 4) / 16) % 4 == 0) value = 235 - (j * 200 / f->height);
            f->data[0][j * f->linesize[0] + i] = static_cast<uint8_t>(value);
        }
    // The 4:2:0 chroma planes have half the size rounded up, so a width of 63 fills 32 columns.
    for (int j = 0; j < (f->height + 1) / 2; ++j)
        for (int i = 0; i < (f->width + 1) / 2; ++i) {
            f->data[1][j * f->linesize[1] + i] = static_cast<uint8_t>(u);
            f->data[2][j * f->linesize[2] + i] = static_cast<uint8_t>(v);
        }
}

}  // namespace

uint32_t frameColour(int i) { return kPalette[static_cast<size_t>(i) % std::size(kPalette)]; }

bool haveEncoder(const std::string& name) {
    return avcodec_find_encoder_by_name(name.c_str()) != nullptr;
}

bool nearColour(uint32_t a, uint32_t b, int tolerance) {
    // Compares only the low three bytes, so the top byte never affects the result.
    for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(d) > tolerance) return false;
    }
    return true;
}

bool writeTestVideo(const std::string& path, const TestVideo& t, std::string& error) {
    // Silences all library logging for the whole process, not only for this call.
    av_log_set_level(AV_LOG_QUIET);
    Writer w;
    if (avformat_alloc_output_context2(&w.oc, nullptr, nullptr, path.c_str()) < 0 || !w.oc) {
        error = "no container for " + path;
        return false;
    }
    const AVCodec* vc = avcodec_find_encoder_by_name(t.codec.c_str());
    if (!vc) {
        error = "no encoder " + t.codec;
        return false;
    }
    w.vs = avformat_new_stream(w.oc, nullptr);
    w.video = avcodec_alloc_context3(vc);
    w.video->width = t.width;
    w.video->height = t.height;
    w.video->time_base = AVRational{1, t.fps};
    w.video->framerate = AVRational{t.fps, 1};
    w.video->pix_fmt = AV_PIX_FMT_YUV420P;
    w.video->gop_size = 12;
    // Without B-frames the encoder gives packets in the order frames were sent.
    w.video->max_b_frames = 0;
    if (t.codec == "mpeg4") w.video->bit_rate = 2'000'000;
    // The global-header flag must be set before avcodec_open2 for containers that keep codec
    // headers separately.
    if (w.oc->oformat->flags & AVFMT_GLOBALHEADER) w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.video, vc, nullptr) < 0) {
        error = "encoder " + t.codec + " did not open";
        return false;
    }
    // Parameters are copied after the encoder opens, so anything it set up at open is included.
    avcodec_parameters_from_context(w.vs->codecpar, w.video);
    w.vs->time_base = w.video->time_base;

    if (t.audioHz > 0) {
        const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        w.as = avformat_new_stream(w.oc, nullptr);
        w.audio = avcodec_alloc_context3(ac);
        w.audio->sample_fmt = AV_SAMPLE_FMT_S16;
        w.audio->sample_rate = t.sampleRate;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        av_channel_layout_copy(&w.audio->ch_layout, &mono);
        w.audio->time_base = AVRational{1, t.sampleRate};
        if (avcodec_open2(w.audio, ac, nullptr) < 0) {
            error = "the PCM encoder did not open";
            return false;
        }
        avcodec_parameters_from_context(w.as->codecpar, w.audio);
        w.as->time_base = w.audio->time_base;
    }
    // Opens a file only if the format writes to one; the header must follow the open.
    if (!(w.oc->oformat->flags & AVFMT_NOFILE) &&
        avio_open(&w.oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        error = "cannot write " + path;
        return false;
    }
    if (avformat_write_header(w.oc, nullptr) < 0) {
        error = "cannot write the header";
        return false;
    }
    // The packet must exist before the first drain, which receives into it.
    w.packet = av_packet_alloc();
    w.frame = av_frame_alloc();
    w.frame->format = AV_PIX_FMT_YUV420P;
    w.frame->width = t.width;
    w.frame->height = t.height;
    av_frame_get_buffer(w.frame, 0);
    int64_t samplesWritten = 0;
    constexpr int kChunk = 1024;
    if (w.audio) {
        w.sound = av_frame_alloc();
        w.sound->format = AV_SAMPLE_FMT_S16;
        w.sound->sample_rate = t.sampleRate;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        av_channel_layout_copy(&w.sound->ch_layout, &mono);
        // The sound buffer is sized for a 1024-sample chunk, and later chunks may set nb_samples
        // lower.
        w.sound->nb_samples = kChunk;
        av_frame_get_buffer(w.sound, 0);
    }
    for (int i = 0; i < t.frames; ++i) {
        av_frame_make_writable(w.frame);
        fill(w.frame, frameColour(i), i, t.pattern);
        w.frame->pts = i;
        if (!w.drain(w.video, w.vs, w.frame)) {
            error = "video encoding failed";
            return false;
        }
        // The number of samples due by the end of frame i. At 48000 Hz and 25 fps, frame 0 needs
        // 1920 samples, written as chunks of 1024 and 896.
        const int64_t until = static_cast<int64_t>(i + 1) * t.sampleRate / t.fps;
        while (w.audio && samplesWritten < until) {
            av_frame_make_writable(w.sound);
            const int n = static_cast<int>(std::min<int64_t>(kChunk, until - samplesWritten));
            w.sound->nb_samples = n;
            auto* s = reinterpret_cast<int16_t*>(w.sound->data[0]);
            // The phase uses the absolute sample index, so the tone continues smoothly across
            // chunks. The amplitude is 12000.
            for (int k = 0; k < n; ++k)
                s[k] = static_cast<int16_t>(
                    12000 * std::sin(2 * M_PI * t.audioHz *
                                     static_cast<double>(samplesWritten + k) / t.sampleRate));
            // Audio pts counts samples, matching the 1/sampleRate time base.
            w.sound->pts = samplesWritten;
            samplesWritten += n;
            if (!w.drain(w.audio, w.as, w.sound)) {
                error = "audio encoding failed";
                return false;
            }
        }
    }
    // Null frames flush both encoders before the trailer closes the container.
    w.drain(w.video, w.vs, nullptr);
    if (w.audio) w.drain(w.audio, w.as, nullptr);
    av_write_trailer(w.oc);
    return true;
}

}  // namespace kvr::video::test
