/*
 * Checks the picture helpers: blend and blendAlpha mixing one RGB picture into another, bilinear
 * scaling, drawing and reading pictures through a Canvas, and conversion between Picture and
 * Surface. A Picture keeps rgb as one r, g, b byte triple per pixel, so byte 3·i is the red of
 * pixel i, and that is how the checks read results.
 */
#include "gfx/picture.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace kvr::gfx {
namespace {

// The loop steps by three because each pixel takes one r, g, b triple in rgb.
image::Picture solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    image::Picture buf = image::Picture::create(w, h);
    for (std::size_t i = 0; i < buf.rgb.size(); i += 3) {
        buf.rgb[i] = r;
        buf.rgb[i + 1] = g;
        buf.rgb[i + 2] = b;
    }
    return buf;
}

TEST(Blend, OpacityMaskAndKey) {
    struct Case {
        const char* label;
        double opacity;
        std::optional<std::uint8_t> maskRed;
        bool keyed;
        std::uint8_t expected;
    };
    // Each case blends white over black, so the expected byte is the share of white let through;
    // opacity 0.5 is expected to give 127. The mask's red byte is the weight, and key 0xFFFFFF
    // matches every white picture pixel, so the background stays.
    const Case cases[] = {
        {"half over black", 0.5, std::nullopt, false, 127},
        {"full mask, opacity 1", 1.0, 255, false, 255},
        {"empty mask", 1.0, 0, false, 0},
        {"opacity above 1 is clamped", 7.0, std::nullopt, false, 255},
        {"negative opacity is clamped", -1.0, std::nullopt, false, 0},
        {"keyed picture pixel keeps the background", 1.0, std::nullopt, true, 0},
    };
    for (const Case& c : cases) {
        image::Picture bg = solid(3, 2, 0, 0, 0);
        const image::Picture pic = solid(3, 2, 255, 255, 255);
        const image::Picture mask = c.maskRed ? solid(1, 1, *c.maskRed, 0, 0) : image::Picture{};
        ASSERT_TRUE(blend(bg, pic, c.opacity, c.maskRed ? &mask : nullptr,
                          c.keyed ? std::optional<ColorRef>(0xFFFFFF) : std::nullopt))
            << c.label;
        EXPECT_EQ(bg.rgb[0], c.expected) << c.label;
        // Byte 17 is the last of a 3×2 picture's 18 bytes, so this checks the far corner, which
        // the 1×1 mask must also cover.
        EXPECT_EQ(bg.rgb[17], c.expected) << c.label;
    }
    image::Picture small = solid(1, 1, 0, 0, 0);
    EXPECT_FALSE(blend(small, solid(2, 2, 1, 1, 1), 0.5));
}

// Red 255 then 0 in the 2×1 mask lets the picture through at pixels 0 and 2 and keeps black at 1
// and 3, so the mask repeats every two columns.
TEST(Blend, MaskRepeatsOverTheLargerPicture) {
    image::Picture bg = solid(4, 1, 0, 0, 0);
    image::Picture mask = image::Picture::create(2, 1);
    mask.rgb = {255, 0, 0, 0, 0, 0};
    ASSERT_TRUE(blend(bg, solid(4, 1, 200, 200, 200), 1.0, &mask));
    EXPECT_EQ(bg.rgb[0], 200);
    EXPECT_EQ(bg.rgb[3], 0);
    EXPECT_EQ(bg.rgb[6], 200);
    EXPECT_EQ(bg.rgb[9], 0);
}

TEST(BlendAlpha, ShapedArithmetic) {
    image::Picture bg = solid(3, 1, 100, 100, 100);
    const image::Picture pic = solid(3, 1, 200, 200, 200);
    image::Picture alpha = image::Picture::create(3, 1);
    alpha.rgb = {255, 0, 0, 0, 0, 0, 128, 0, 0};
    ASSERT_TRUE(blendAlpha(bg, pic, alpha, 0));
    EXPECT_EQ(bg.rgb[0], 200);
    EXPECT_EQ(bg.rgb[3], 100);
    // (200·128 + 100·127) >> 8 = 38300 >> 8 = 149: alpha weights the picture and 255 minus alpha
    // weights the background.
    EXPECT_EQ(bg.rgb[6], (200 * 128 + 100 * 127) >> 8);
}

TEST(Scale, BilinearRule) {
    image::Picture src = image::Picture::create(2, 1);
    src.rgb = {0, 0, 0, 255, 255, 255};
    const auto out = scaleBilinear(src, 4, 1);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->rgb[0], 0);
    EXPECT_EQ(out->rgb[3], 128);
    EXPECT_EQ(out->rgb[6], 255);
    EXPECT_EQ(out->rgb[9], 255);
    // No picture comes back for a zero size, a 100000×100000 target or an empty source.
    EXPECT_FALSE(scaleBilinear(src, 0, 5));
    EXPECT_FALSE(scaleBilinear(src, 100000, 100000));
    EXPECT_FALSE(scaleBilinear(image::Picture{}, 5, 5));
}

TEST(Picture, DrawReadAndKeyRoundTrip) {
    image::Picture pic = image::Picture::create(2, 2);
    pic.rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    Surface s(4, 4, 0xFFFFFF);
    Canvas c(s);
    ASSERT_TRUE(drawRgb(c, pic, 1, 1));
    EXPECT_EQ(s.colorAt(1, 1), 0x0000FFu);  // red as 0x00BBGGRR
    EXPECT_EQ(readRgb(c, 1, 1, 2, 2), pic);
    s.fill(0xFFFFFF);
    ASSERT_TRUE(drawRgb(c, pic, 0, 0, 0x00FF00));  // green left out
    EXPECT_EQ(s.colorAt(1, 0), 0xFFFFFFu);
    EXPECT_EQ(s.colorAt(0, 0), 0x0000FFu);
    const image::Picture outside = readRgb(c, -1, -1, 2, 2);  // black outside the surface
    EXPECT_EQ(outside.colorAt(0, 0), 0u);
    // Of the 2×2 read at (-1, -1), only its (1, 1) pixel lies on the surface, at (0, 0), which
    // holds red.
    EXPECT_EQ(outside.colorAt(1, 1), 0x0000FFu);
    EXPECT_FALSE(drawRgb(c, image::Picture{}, 0, 0));
}

TEST(Picture, StretchedDrawMirrorsAndRespectsTheClip) {
    image::Picture pic = image::Picture::create(2, 1);
    pic.rgb = {255, 0, 0, 0, 0, 255};
    Surface s(4, 1, 0xFFFFFF);
    Canvas c(s);
    drawRgbStretched(c, pic, {0, 0, 4, 1});
    EXPECT_EQ(test::art(s, 0xFFFFFF, {{0xFF0000, 'r'}, {0x0000FF, 'b'}}), "rrbb\n");
    // Left 4 and right 0 mirror the draw, so red and blue swap sides; the clip below then keeps
    // only columns 1 and 2.
    drawRgbStretched(c, pic, {4, 0, 0, 1});
    EXPECT_EQ(test::art(s, 0xFFFFFF, {{0xFF0000, 'r'}, {0x0000FF, 'b'}}), "bbrr\n");
    s.fill(0xFFFFFF);
    c.intersectClipRect({1, 0, 3, 1});
    drawRgbStretched(c, pic, {0, 0, 4, 1});
    EXPECT_EQ(test::art(s, 0xFFFFFF, {{0xFF0000, 'r'}, {0x0000FF, 'b'}}), ".rb.\n");
}

TEST(Picture, SurfaceConversionKeepsChannels) {
    image::Picture pic = image::Picture::create(1, 1);
    pic.rgb = {1, 2, 3};
    const Surface s = toSurface(pic);
    // Surface::at packs 0x00RRGGBB, so 1, 2, 3 reads as 0x010203, the reverse byte order of
    // colorAt's 0x00BBGGRR.
    EXPECT_EQ(s.at(0, 0), 0x010203u);
    EXPECT_EQ(fromSurface(s), pic);
    EXPECT_FALSE(toSurface(image::Picture{}).valid());
}

}  // namespace
}  // namespace kvr::gfx
