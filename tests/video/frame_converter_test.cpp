// Decoded frames into canvas pixels: every layout and size comes out with the top byte clear,
// and the quicker way at the video's own size gives exactly the pixels of the plain one.
#include "video/frame_converter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace kvr::video {
namespace {

struct FrameDeleter {
    // av_frame_free takes a pointer to the pointer, so the local copy f is what it frees and
    // nulls.
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// A frame of `format` filled with a busy pattern that depends on `seed`.
FramePtr patternFrame(AVPixelFormat format, int width, int height, int seed) {
    // Returns null if buffer allocation fails. Every byte up to linesize is filled, padding
    // included, so the converter may read any of it.
    FramePtr f(av_frame_alloc());
    f->format = format;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    for (int plane = 0; plane < 4 && f->data[plane] != nullptr; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        // Rounds the chroma height up by negating around the shift. Height 47 with log2_chroma_h 1
        // gives -((-47) >> 1) = 24 rows, while the luma and any fourth plane keep the full height.
        const int rows = chroma ? -((-height) >> desc->log2_chroma_h) : height;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < f->linesize[plane]; ++x)
                f->data[plane][y * f->linesize[plane] + x] =
                    static_cast<uint8_t>((x * 7 + y * 13 + plane * 61 + seed * 29) ^ (x * y));
    }
    return f;
}

// Compares width * height pixels with a single memcmp, treating the surface data as contiguous
// rows.
bool samePixels(const gfx::Surface& a, const gfx::Surface& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::memcmp(a.data(), b.data(),
                       static_cast<size_t>(a.width()) * a.height() * sizeof(gfx::Pixel)) == 0;
}

// Passes only if bits 24 to 31 of every pixel are zero.
bool topBytesClear(const gfx::Surface& s) {
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.at(x, y) >> 24 != 0) return false;
    return true;
}

TEST(FrameConverter, OwnSizeGivesThePlainPixelsWithTheTopByteClear) {
    // Odd sizes too: the chroma planes then cover one pixel more than half.
    const struct {
        AVPixelFormat format;
        int width, height;
    } cases[] = {{AV_PIX_FMT_YUV420P, 640, 480},
                 {AV_PIX_FMT_YUV420P, 63, 47},
                 {AV_PIX_FMT_YUV422P, 100, 30},
                 {AV_PIX_FMT_YUV444P, 33, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // converter runs with its default settings, while reference(false) is expected never to
        // report lastUsedAlphaTwin, so plain is the baseline for quick.
        FrameConverter converter, reference(false);
        gfx::Surface quick(c.width, c.height), plain(c.width, c.height), last(c.width, c.height);
        for (int seed = 0; seed < 3; ++seed) {
            FramePtr frame = patternFrame(c.format, c.width, c.height, seed);
            ASSERT_TRUE(frame);
            ASSERT_TRUE(converter.convert(*frame, quick));
            // Only YUV420P at the video's own size is expected to take the alpha-twin way; 422 and
            // 444 are not.
            EXPECT_EQ(converter.lastUsedAlphaTwin(), c.format == AV_PIX_FMT_YUV420P);
            ASSERT_TRUE(reference.convert(*frame, plain));
            EXPECT_FALSE(reference.lastUsedAlphaTwin());
            EXPECT_TRUE(samePixels(plain, quick)) << seed;
            EXPECT_TRUE(topBytesClear(quick));
            // last starts as a fresh surface and then holds the previous seed's output, so each
            // new seed must change the pixels.
            EXPECT_FALSE(samePixels(last, quick)) << "the frames differ";
            last = quick;
        }
    }
}

TEST(FrameConverter, OtherLayoutsAndSizesTakeThePlainWay) {
    const struct {
        AVPixelFormat format;
        int outWidth, outHeight;
    } cases[] = {{AV_PIX_FMT_YUV420P, 32, 24}, {AV_PIX_FMT_YUV420P, 128, 96},
                 {AV_PIX_FMT_BGR24, 64, 48},   {AV_PIX_FMT_YUV420P10LE, 64, 48},
                 {AV_PIX_FMT_RGB24, 40, 40},   {AV_PIX_FMT_YUVJ420P, 64, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outWidth);
        // Every source is 64 by 48, so the first two cases differ only in output size, and the
        // rest differ in layout or depth at the source size.
        FramePtr frame = patternFrame(c.format, 64, 48, 3);
        ASSERT_TRUE(frame);
        FrameConverter converter;
        gfx::Surface picture(c.outWidth, c.outHeight);
        // Converts twice, so a second call on the same converter must also stay off the alpha-twin
        // way.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(converter.convert(*frame, picture));
            EXPECT_FALSE(converter.lastUsedAlphaTwin());
        }
        EXPECT_TRUE(topBytesClear(picture));
    }
}

TEST(FrameConverter, RefusesWhatItCannotConvert) {
    FrameConverter converter;
    FramePtr frame = patternFrame(AV_PIX_FMT_YUV420P, 16, 16, 0);
    gfx::Surface empty;
    // A surface with no size is refused even when the frame is valid.
    EXPECT_FALSE(converter.convert(*frame, empty));
    // The blank frame has no size, no format and no buffers.
    FramePtr blank(av_frame_alloc());  // no size, no layout
    gfx::Surface picture(8, 8);
    EXPECT_FALSE(converter.convert(*blank, picture));
}

}  // namespace
}  // namespace kvr::video
