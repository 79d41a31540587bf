// libFuzzer target for the picture readers (BMP, JPEG, PNG) and for drawing what they return.
// The first byte picks the reader so that one corpus serves all three.
#include <cstddef>
#include <cstdint>

#include "gfx/canvas.h"
#include "gfx/picture.h"
#include "image/image_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kvr::gfx;
    using namespace kvr::image;
    DecodeResult r = decodeImage(data, size);
    if (!r) {
        // Also try each reader directly on data without a signature check of ours.
        if (size > 0 && (data[0] & 1))
            r = decodeBmp(data, size);
        else
            r = decodeJpeg(data, size);
    }
    if (r) {
        // Draw it small, stretched and keyed, as the player would.
        Surface s(32, 32);
        Canvas c(s);
        drawRgbStretched(c, *r.picture, {-5, -5, 40, 20});
        drawRgb(c, *r.picture, -3, -3, 0xFFFFFF);
    }
    return 0;
}
