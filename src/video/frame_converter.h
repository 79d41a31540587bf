// Turns decoded frames into the canvas's pixels (0x00RRGGBB, top byte clear) at any size with
// libswscale (bilinear), keeping its contexts and buffers from one frame to the next, so a
// playing video allocates nothing per frame.
//
// libswscale always writes 0xFF into the fourth byte of 32-bit pixels, which the canvas keeps
// clear. At the video's own size, planar 4:2:0 YUV is converted as its twin with an alpha plane,
// given a plane of zeros: the top byte then comes out clear in the same pass, and the extra pass
// over the picture is saved. Before the first such conversion of each size, the twin is checked
// against the plain way on a busy test picture; should it ever give other colours (another
// libswscale, another processor), the plain way is kept.
#pragma once

#include <cstdint>

#include "gfx/surface.h"

struct AVFrame;
struct SwsContext;

namespace kvr::video {

class FrameConverter {
public:
    // `quickOwnSize` false: always the plain way (a reference for tests).
    explicit FrameConverter(bool quickOwnSize = true) : quickOwnSize_(quickOwnSize) {}
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Converts `frame` into `picture`, scaled to the picture's size. False when libswscale has
    // no conversion for the frame's layout.
    bool convert(const AVFrame& frame, gfx::Surface& picture);

    // Whether the last conversion went through the alpha-plane twin (for tests).
    bool lastUsedAlphaTwin() const { return lastTwin_; }

private:
    bool convertPlain(const AVFrame& frame, gfx::Surface& picture);
    bool convertTwin(const AVFrame& frame, int twinFormat, gfx::Surface& picture);
    bool twinMatches(const AVFrame& frame, int twinFormat, gfx::Surface& scratch);

    SwsContext* plain_ = nullptr;
    SwsContext* twin_ = nullptr;
    uint8_t* zeros_ = nullptr;  // the alpha plane of zeros (av_malloc'd)
    int zerosStride_ = 0, zerosRows_ = 0;
    // The layout and size last checked, and whether the twin gave the plain way's pixels.
    int checkFormat_ = -1, checkWidth_ = 0, checkHeight_ = 0;
    bool sameColours_ = false;
    bool quickOwnSize_ = true;
    bool lastTwin_ = false;
};

}  // namespace kvr::video
