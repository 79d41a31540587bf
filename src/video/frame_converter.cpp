#include "video/frame_converter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace kvr::video {

namespace {

// The layout with an alpha plane that converts to the same colours as `format`, where that is
// quicker than the plain conversion and the pass that clears the top bytes. Only 4:2:0, the
// layout of nearly every video: libswscale converts it and its twin at the same size by the same
// direct routine. (4:2:2's twin takes the general scaler and gives other colours; 4:4:4 gains
// nothing.)
AVPixelFormat alphaTwin(int format) {
    return format == AV_PIX_FMT_YUV420P ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_NONE;
}

void clearTopBytes(gfx::Surface& picture) {
    gfx::Pixel* p = picture.data();
    const size_t n = static_cast<size_t>(picture.width()) * static_cast<size_t>(picture.height());
    for (size_t i = 0; i < n; ++i) p[i] &= 0x00FFFFFF;
}

}  // namespace

FrameConverter::~FrameConverter() {
    sws_freeContext(plain_);
    sws_freeContext(twin_);
    av_free(zeros_);
}

bool FrameConverter::convert(const AVFrame& frame, gfx::Surface& picture) {
    lastTwin_ = false;
    if (!picture.valid() || frame.width <= 0 || frame.height <= 0) return false;
    const AVPixelFormat twin = alphaTwin(frame.format);
    if (!quickOwnSize_ || twin == AV_PIX_FMT_NONE || picture.width() != frame.width ||
        picture.height() != frame.height)
        return convertPlain(frame, picture);

    if (checkFormat_ != frame.format || checkWidth_ != frame.width ||
        checkHeight_ != frame.height) {
        checkFormat_ = frame.format;
        checkWidth_ = frame.width;
        checkHeight_ = frame.height;
        sameColours_ = twinMatches(frame, twin, picture);
    }
    if (sameColours_) {
        if (convertTwin(frame, twin, picture)) return true;
        sameColours_ = false;
    }
    return convertPlain(frame, picture);
}

bool FrameConverter::twinMatches(const AVFrame& frame, int twinFormat, gfx::Surface& scratch) {
    // A busy picture of the frame's layout and size (a first frame of one colour would prove
    // little), converted both ways; `scratch` (the frame's size) takes the plain result.
    AVFrame* probe = av_frame_alloc();
    if (probe == nullptr) return false;
    probe->format = frame.format;
    probe->width = frame.width;
    probe->height = frame.height;
    bool same = false;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    if (desc != nullptr && av_frame_get_buffer(probe, 0) >= 0) {
        for (int plane = 0; plane < 4 && probe->data[plane] != nullptr; ++plane) {
            const bool chroma = plane == 1 || plane == 2;
            const int rows = chroma ? -((-frame.height) >> desc->log2_chroma_h) : frame.height;
            for (int y = 0; y < rows; ++y) {
                uint8_t* row =
                    probe->data[plane] + static_cast<ptrdiff_t>(y) * probe->linesize[plane];
                for (int x = 0; x < probe->linesize[plane]; ++x)
                    row[x] = static_cast<uint8_t>((x * 7 + y * 13 + plane * 61) ^ (x * y));
            }
        }
        gfx::Surface viaTwin(frame.width, frame.height);
        same = viaTwin.valid() && convertPlain(*probe, scratch) &&
               convertTwin(*probe, twinFormat, viaTwin) &&
               std::memcmp(scratch.data(), viaTwin.data(),
                           static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) *
                               sizeof(gfx::Pixel)) == 0;
    }
    av_frame_free(&probe);
    return same;
}

bool FrameConverter::convertPlain(const AVFrame& frame, gfx::Surface& picture) {
    lastTwin_ = false;
    const int w = picture.width(), h = picture.height();
    plain_ = sws_getCachedContext(plain_, frame.width, frame.height,
                                  static_cast<AVPixelFormat>(frame.format), w, h, AV_PIX_FMT_BGRA,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (plain_ == nullptr) return false;
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(picture.data()), nullptr, nullptr, nullptr};
    int strides[4] = {w * 4, 0, 0, 0};
    sws_scale(plain_, frame.data, frame.linesize, 0, frame.height, planes, strides);
    clearTopBytes(picture);
    return true;
}

bool FrameConverter::convertTwin(const AVFrame& frame, int twinFormat, gfx::Surface& picture) {
    const int w = picture.width(), h = picture.height();
    // One zero byte per pixel, rows aligned as libswscale's vector code likes them.
    const int stride = (frame.width + 63) & ~63;
    if (zeros_ == nullptr || zerosStride_ < stride || zerosRows_ < frame.height) {
        av_free(zeros_);
        zerosStride_ = std::max(zerosStride_, stride);
        zerosRows_ = std::max(zerosRows_, frame.height);
        zeros_ = static_cast<uint8_t*>(
            av_mallocz(static_cast<size_t>(zerosStride_) * static_cast<size_t>(zerosRows_)));
        if (zeros_ == nullptr) {
            zerosStride_ = zerosRows_ = 0;
            return false;
        }
    }
    twin_ = sws_getCachedContext(twin_, frame.width, frame.height,
                                 static_cast<AVPixelFormat>(twinFormat), w, h, AV_PIX_FMT_BGRA,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (twin_ == nullptr) return false;
    const uint8_t* source[4] = {frame.data[0], frame.data[1], frame.data[2], zeros_};
    const int sourceStrides[4] = {frame.linesize[0], frame.linesize[1], frame.linesize[2],
                                  zerosStride_};
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(picture.data()), nullptr, nullptr, nullptr};
    int strides[4] = {w * 4, 0, 0, 0};
    sws_scale(twin_, source, sourceStrides, 0, frame.height, planes, strides);
    lastTwin_ = true;
    return true;
}

}  // namespace kvr::video
