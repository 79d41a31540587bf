/*
 * Checks the pixel helpers from picture_math on tiny packed RGB buffers. blendPicture mixes a
 * picture into a background using an opacity, an optional mask whose red byte gives coverage, and
 * a colour key. composeShapedButton and shapedButtonHit split a sheet into four quarters: three
 * state images and one alpha quarter. Every buffer is wrapped in an RgbView {width, height, data}
 * that points into a vector the test owns, so the helpers write straight into bg and the test
 * reads single bytes back.
 */
#include "presentation/picture_math.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kvr::presentation;

namespace {

// Returns w·h·3 bytes, one triple per pixel with no row padding, so pixel (x, y) starts at (y·w +
// x)·3.
std::vector<uint8_t> solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < px.size(); i += 3) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
    }
    return px;
}

}  // namespace

TEST(Blend, OpacityMaskAndKeyTable) {
    struct Case {
        const char* what;
        double opacity;
        int maskRed;  // -1: no mask
        bool keyed;
        uint8_t expected;
    };
    const Case cases[] = {
        {"half opacity, no mask: white over black is 127", 0.5, -1, false, 127},
        {"mask 255 at opacity 1 copies the picture", 1.0, 255, false, 255},
        {"mask 0 shows the background unchanged", 1.0, 0, false, 0},
        {"opacity above 1 is clamped", 7.0, -1, false, 255},
        {"negative opacity is clamped to 0", -1.0, -1, false, 0},
        {"keyed pixel keeps the background", 1.0, -1, true, 0},
    };
    for (const Case& c : cases) {
        auto bg = solid(2, 2, 0, 0, 0);
        auto pic = solid(2, 2, 255, 255, 255);
        auto mask = solid(1, 1, c.maskRed < 0 ? 0 : c.maskRed, 0, 0);
        // A default RgbView means "no mask"; the mask vector is only wrapped when maskRed is 0 or
        // more.
        RgbView maskView = c.maskRed < 0 ? RgbView{} : RgbView{1, 1, mask.data()};
        // The key 0xFFFFFF matches the white picture, so only the keyed case leaves black; with
        // half opacity the expected 127 shows that 255·0.5 = 127.5 is rounded down.
        blendPicture({2, 2, bg.data()}, {2, 2, pic.data()}, maskView, c.opacity, c.keyed, 0xFFFFFF);
        for (uint8_t v : bg) EXPECT_EQ(v, c.expected) << c.what;
    }
}

TEST(Blend, MaskRepeatsOverLargerPicture) {
    auto bg = solid(3, 1, 0, 0, 0);
    auto pic = solid(3, 1, 200, 100, 50);
    // The mask is narrower than the picture, so picture column 2 reads mask column 2 mod 2 = 0 and
    // is copied again.
    const uint8_t mask[] = {255, 0, 0, 0, 0, 0};  // 2×1: full, none
    blendPicture({3, 1, bg.data()}, {3, 1, pic.data()}, {2, 1, mask}, 1.0, false, 0);
    EXPECT_EQ(bg[0], 200);  // column 0: mask column 0
    EXPECT_EQ(bg[3], 0);    // column 1: mask column 1
    EXPECT_EQ(bg[6], 200);  // column 2: mask column 0 again
    EXPECT_EQ(bg[7], 100);
}

// Each quarter is 2×1: top-left is state 0, top-right is state 1, bottom-left is state 2, and
// bottom-right holds state n's alpha in channel n.
TEST(ShapedButton, ComposesStateImageByItsAlphaChannel) {
    // 4×2 sheet: quarters are 2×1. State images: red, green, blue; alpha per state.
    std::vector<uint8_t> sheet(4 * 2 * 3, 0);
    auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = &sheet[(y * 4 + x) * 3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
    };
    put(0, 0, 255, 0, 0);
    put(1, 0, 255, 0, 0);  // state 0
    put(2, 0, 0, 255, 0);
    put(3, 0, 0, 255, 0);  // state 1
    put(0, 1, 0, 0, 255);
    put(1, 1, 0, 0, 255);    // state 2
    put(2, 1, 255, 128, 0);  // alpha: pixel 0 full for state 0, half for 1
    put(3, 1, 0, 255, 11);   // pixel 1: state 0 none, state 1 full, state 2 11
    RgbView view{4, 2, sheet.data()};

    auto bg = solid(2, 1, 10, 10, 10);
    ASSERT_TRUE(composeShapedButton({2, 1, bg.data()}, view, 0));
    EXPECT_EQ(bg[0], 255);  // full alpha copies
    EXPECT_EQ(bg[3], 10);   // zero alpha keeps the background
    bg = solid(2, 1, 10, 10, 10);
    composeShapedButton({2, 1, bg.data()}, view, 1);
    // State 1 alpha 128 over background 10: (255·128 + 10·127) >> 8 = 33910 >> 8 = 132.
    EXPECT_EQ(bg[1], (255 * 128 + 10 * 127) >> 8);
    EXPECT_EQ(bg[4], 255);

    // Hit test: the alpha byte of the state above 10.
    EXPECT_TRUE(shapedButtonHit(view, 0, 100, 50, 100, 50));
    EXPECT_FALSE(shapedButtonHit(view, 0, 101, 50, 100, 50));
    EXPECT_TRUE(shapedButtonHit(view, 2, 101, 50, 100, 50));   // 11 > 10
    EXPECT_FALSE(shapedButtonHit(view, 0, 102, 50, 100, 50));  // outside the sheet
}

// With width 1 each quarter is 1 / 2 = 0 pixels wide, so there is nothing to compose or hit,
// whatever the sheet holds.
TEST(ShapedButton, SheetOnePixelWideDrawsNothingAndIsNeverHit) {
    std::vector<uint8_t> sheet(1 * 4 * 3, 255);
    RgbView view{1, 4, sheet.data()};
    auto bg = solid(1, 2, 0, 0, 0);
    EXPECT_FALSE(composeShapedButton({1, 2, bg.data()}, view, 0));
    EXPECT_EQ(bg[0], 0);
    for (int x = -2; x < 3; ++x)
        for (int y = -2; y < 5; ++y) EXPECT_FALSE(shapedButtonHit(view, 0, x, y, 0, 0));
}
