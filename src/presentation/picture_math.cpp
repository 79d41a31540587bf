/*
 * Pixel arithmetic on packed RGB buffers: blending a picture over a background in place, and
 * composing and hit-testing the quarter-sheet shaped button. The blend and compose loops run over
 * the smaller of the two sizes, so a mismatch crops instead of running past a buffer. Both button
 * functions clamp the state to 0..2 and read its alpha from the matching channel of the
 * bottom-right quarter.
 */
#include "presentation/picture_math.h"

#include <algorithm>
#include <cstddef>

namespace kvr::presentation {

void blendPicture(RgbSpan background, RgbView picture, RgbView mask, double opacity, bool keyed,
                  uint32_t key) {
    if (!picture.present() || background.pixels == nullptr) return;
    const int w = std::min(picture.width, background.width);
    const int h = std::min(picture.height, background.height);
    double o = std::clamp(opacity, 0.0, 1.0);
    if (!(o == o)) o = 0.0;  // NaN from a damaged record counts as fully transparent
    const bool useMask = mask.present();
    for (int j = 0; j < h; ++j) {
        // Rows step by each buffer's own width, so a wider picture still finds its row starts, and
        // the inner loop just stops at w.
        const uint8_t* p = picture.pixels + static_cast<size_t>(j) * picture.width * 3;
        uint8_t* b = background.pixels + static_cast<size_t>(j) * background.width * 3;
        const uint8_t* maskRow =
            useMask ? mask.pixels + static_cast<size_t>(j % mask.height) * mask.width * 3 : nullptr;
        for (int i = 0; i < w; ++i, p += 3, b += 3) {
            if (keyed && pixelEqualsKey(p, key)) continue;
            double a = o;
            // Only the mask's red byte weighs the pixel; e.g. opacity 0.5 and mask red 128 give a
            // = 0.5 × 128 / 255 ≈ 0.251.
            if (useMask) a = std::min(1.0, o * maskRow[(i % mask.width) * 3] / 255.0);
            for (int c = 0; c < 3; ++c)
                b[c] = static_cast<uint8_t>(static_cast<int>((1.0 - a) * b[c] + a * p[c]));
        }
    }
}

bool composeShapedButton(RgbSpan background, RgbView sheet, int state) {
    if (!sheet.present() || sheet.width <= 1 || sheet.height <= 1 || background.pixels == nullptr)
        return false;
    // An odd size drops the last column or row: an 11-pixel-wide sheet gives 5-pixel quarters.
    const int n = sheet.width / 2;
    const int m = sheet.height / 2;
    const int s = std::clamp(state, 0, 2);
    const int imageX = (s == 1) ? n : 0;
    const int imageY = (s == 2) ? m : 0;
    const int w = std::min(n, background.width);
    const int h = std::min(m, background.height);
    const size_t stride = static_cast<size_t>(sheet.width) * 3;
    for (int y = 0; y < h; ++y) {
        const uint8_t* img = sheet.pixels + (imageY + y) * stride + static_cast<size_t>(imageX) * 3;
        const uint8_t* alpha = sheet.pixels + (m + y) * stride + static_cast<size_t>(n) * 3;
        uint8_t* b = background.pixels + static_cast<size_t>(y) * background.width * 3;
        for (int x = 0; x < w; ++x, img += 3, alpha += 3, b += 3) {
            const int f = alpha[s];
            if (f == 255) {
                b[0] = img[0];
                b[1] = img[1];
                b[2] = img[2];
            } else if (f != 0) {
                for (int c = 0; c < 3; ++c)
                    b[c] = static_cast<uint8_t>((img[c] * f + b[c] * (255 - f)) >> 8);
            }
        }
    }
    return true;
}

bool shapedButtonHit(RgbView sheet, int state, int x, int y, int left, int top) {
    if (!sheet.present() || sheet.width <= 1 || sheet.height <= 1) return false;
    // e.g. a 40×20 sheet at left 100, hit at x 105, reads column 25, which lies inside the alpha
    // quarter.
    const long sx = static_cast<long>(x) - left + sheet.width / 2;
    const long sy = static_cast<long>(y) - top + sheet.height / 2;
    if (sx < 0 || sy < 0 || sx >= sheet.width || sy >= sheet.height) return false;
    const int s = std::clamp(state, 0, 2);
    // Alpha 10 or less counts as a miss.
    return sheet.pixels[(static_cast<size_t>(sy) * sheet.width + static_cast<size_t>(sx)) * 3 + s] >
           10;
}

}  // namespace kvr::presentation
