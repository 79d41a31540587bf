#include "video/frame_converter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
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
    if (twin == AV_PIX_FMT_NONE || picture.width() != frame.width ||
        picture.height() != frame.height)
        return convertPlain(frame, picture);

    if (checkFormat_ != frame.format || checkWidth_ != frame.width ||
        checkHeight_ != frame.height) {
        check_ = TwinCheck::Unknown;
        checkFormat_ = frame.format;
        checkWidth_ = frame.width;
        checkHeight_ = frame.height;
    }
    switch (check_) {
    case TwinCheck::Same:
        if (convertTwin(frame, twin, picture)) return true;
        check_ = TwinCheck::Differs;
        return convertPlain(frame, picture);
    case TwinCheck::Differs: return convertPlain(frame, picture);
    case TwinCheck::Unknown: break;
    }
    // First frame of this layout and size: both ways, compared.
    if (!convertPlain(frame, picture)) return false;
    gfx::Surface viaTwin(picture.width(), picture.height());
    const bool same = viaTwin.valid() && convertTwin(frame, twin, viaTwin) &&
                      std::memcmp(viaTwin.data(), picture.data(),
                                  static_cast<size_t>(picture.width()) * picture.height() *
                                      sizeof(gfx::Pixel)) == 0;
    check_ = same ? TwinCheck::Same : TwinCheck::Differs;
    lastTwin_ = false;
    return true;
}

bool FrameConverter::convertPlain(const AVFrame& frame, gfx::Surface& picture) {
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
