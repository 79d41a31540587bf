// Pixel arithmetic of picture objects: blending a picture over what lies beneath it, the shaped
// bitmap button (four quarters: three state images and an alpha sheet) and its hit test.
//
// Every buffer here is 24-bit RGB, three bytes per pixel (red, green, blue), rows top to bottom
// with no padding, the form in which the document stores pictures.
#pragma once

#include <cstdint>

namespace kvr::presentation {

struct RgbView {
    int width = 0;
    int height = 0;
    const uint8_t* pixels = nullptr;
    bool present() const { return pixels != nullptr && width > 0 && height > 0; }
};

struct RgbSpan {
    int width = 0;
    int height = 0;
    uint8_t* pixels = nullptr;
};

// 0x00BBGGRR colour key as three bytes.
inline bool pixelEqualsKey(const uint8_t* p, uint32_t key) {
    return p[0] == (key & 0xFF) && p[1] == ((key >> 8) & 0xFF) && p[2] == ((key >> 16) & 0xFF);
}

// Blends `picture` over `background` (same size; the background is changed in place).
// opacity is clamped to 0..1. With a present mask the weight of pixel (i, j) is
// opacity × mask(i mod mw, j mod mh).red / 255 (the mask repeats); without one it is the opacity.
// With `keyed`, picture pixels equal to `key` leave the background as it is.
// Each channel becomes (1 − a)·B + a·P, truncated toward zero.
void blendPicture(RgbSpan background, RgbView picture, RgbView mask, double opacity, bool keyed,
                  uint32_t key);

// Shaped bitmap button: `sheet` is w×h, split into quarters of (w/2)×(h/2): top-left state 0,
// top-right state 1, bottom-left state 2, bottom-right alpha (red, green, blue = states 0, 1, 2).
// Composes the state's image over `background` (which must be (w/2)×(h/2)) in place.
// Returns false (and leaves the background alone) when the sheet is too small to split.
bool composeShapedButton(RgbSpan background, RgbView sheet, int state);

// Whether page point (x, y) hits a shaped button whose rectangle starts at (left, top): the
// alpha byte of the state at sheet position (x − left + w/2, y − top + h/2) is above 10.
bool shapedButtonHit(RgbView sheet, int state, int x, int y, int left, int top);

}  // namespace kvr::presentation
