// One pass over a 640×480 H.264 clip (100 frames, 25 fps): the player's decoder asked for the
// frame of each moment and the frame drawn into a page-sized canvas, against FFmpeg decoding the
// same packets alone (single-threaded both, as the player decodes). The ratio of the two times is
// what the player adds: the conversion to the canvas's pixels and the compositing.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "gfx/canvas.h"
#include "test_video.h"
#include "video/video_file.h"

namespace {

constexpr int kFrames = 100;
constexpr int kFps = 25;

const std::string& clip() {
    static const std::string path = [] {
        std::string p = "/tmp/kvr-bench-video-" + std::to_string(::getpid()) + ".mp4";
        kvr::video::test::TestVideo v;
        v.width = 640;
        v.height = 480;
        v.fps = kFps;
        v.frames = kFrames;
        v.pattern = true;
        v.codec = kvr::video::test::haveEncoder("libx264") ? "libx264" : "mpeg4";
        std::string error;
        if (!kvr::video::test::writeTestVideo(p, v, error))
            std::fprintf(stderr, "%s\n", error.c_str());
        std::atexit([] { std::remove(clip().c_str()); });
        return p;
    }();
    return path;
}

// FFmpeg alone: demux and decode every frame.
void BM_FfmpegDecodeOnly(benchmark::State& state) {
    for (auto _ : state) {
        AVFormatContext* fmt = nullptr;
        if (avformat_open_input(&fmt, clip().c_str(), nullptr, nullptr) < 0) {
            state.SkipWithError("no clip");
            return;
        }
        avformat_find_stream_info(fmt, nullptr);
        const AVCodec* codec = nullptr;
        const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(ctx, fmt->streams[stream]->codecpar);
        ctx->thread_count = 1;
        avcodec_open2(ctx, codec, nullptr);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        int frames = 0;
        auto receive = [&] {
            while (avcodec_receive_frame(ctx, frame) == 0) {
                ++frames;
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == stream) avcodec_send_packet(ctx, pkt);
            av_packet_unref(pkt);
            receive();
        }
        avcodec_send_packet(ctx, nullptr);
        receive();
        benchmark::DoNotOptimize(frames);
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
        avformat_close_input(&fmt);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The player: the frame of each moment, converted and drawn into the page.
void BM_PlayerDecodeAndComposite(benchmark::State& state) {
    kvr::gfx::Surface page(800, 600, 0x102030);
    for (auto _ : state) {
        kvr::video::OpenVideoResult r = kvr::video::VideoFile::open(clip());
        if (!r.file) {
            state.SkipWithError("no clip");
            return;
        }
        kvr::gfx::Canvas canvas(page);
        for (int i = 0; i < kFrames; ++i) {
            const kvr::gfx::Surface* f = r.file->frameAt(i * 1000 / kFps, 640, 480);
            if (f != nullptr) canvas.bitBlt(80, 60, 640, 480, *f, 0, 0);
        }
        benchmark::DoNotOptimize(page.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(BM_FfmpegDecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerDecodeAndComposite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
