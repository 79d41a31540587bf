// Hostile coordinates and sizes: everything must stay fast, clipped and in bounds.
#include <gtest/gtest.h>

#include "gfx/canvas.h"
#include "gfx/picture.h"
#include "test_util.h"

namespace kvr::gfx {
namespace {

// This value is close to INT32_MAX: the sum of two such values, or the difference between kBig and
// -kBig, is 4e9, which exceeds 32 bits.
constexpr std::int32_t kBig = 2'000'000'000;

// Sends rectangles that span most of the 32-bit range, are inverted, are empty or lie off the
// surface through every drawing, clipping and line call. The test passes if every call returns;
// the only value checked is getPixel far outside the surface.
TEST(BadInput, EnormousCoordinatesAreClippedBeforeAnyPixelWork) {
    Surface s(64, 48, 0xFFFFFF);
    Canvas c(s);
    c.selectPen({PenStyle::Solid, 3, 0});
    c.selectBrush(Brush::solid(0x808080));
    const std::vector<Rect> rects = {{-kBig, -kBig, kBig, kBig},
                                     {kBig, kBig, -kBig, -kBig},
                                     {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                                     {kBig, 0, kBig, 10},
                                     {0, 0, 0, 0},
                                     {-kBig, 5, 10, 6}};
    for (const Rect& r : rects) {
        c.rectangle(r);
        c.ellipse(r);
        c.fillRect(r, Brush::solid(0x00FF00));
        c.frameRect(r, Brush::solid(0));
        c.drawFocusRect(r);
        c.invertRect(r);
        c.drawFrameControl(r, dfc::kButton, dfcs::kButtonPush);
        c.drawFrameControl(r, dfc::kScroll, dfcs::kScrollDown);
        c.rectVisible(r);
        c.polygon({{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}});
        c.moveTo(r.left, r.top);
        c.lineTo(r.right, r.bottom);
        c.intersectClipRect(r);
        c.selectClipRegion(std::nullopt);
    }
    c.selectPen({PenStyle::Dash, 1, 0});
    c.moveTo(INT32_MIN, INT32_MIN);
    c.lineTo(INT32_MAX, INT32_MAX);
    c.setWindowOrigin({INT32_MIN, INT32_MAX});
    c.rectangle({INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX});
    c.ellipse({0, 0, 100, 100});
    c.setPixel(INT32_MAX, INT32_MIN, 0);
    // Outside the surface, getPixel gives 0xFFFFFFFF, which differs from the white fill 0xFFFFFF.
    EXPECT_EQ(c.getPixel(INT32_MAX, INT32_MAX), 0xFFFFFFFFu);
    SUCCEED();
}

// The ellipse's bounds reach 2e9 past each side of the 32x16 surface, so it covers every pixel and
// the art holds no '.'.
TEST(BadInput, EllipseCoveringTheWorldFillsTheSurface) {
    Surface s(32, 16, 0xFFFFFF);
    Canvas c(s);
    c.selectPen({PenStyle::Null, 1, 0});
    c.selectBrush(Brush::solid(0));
    c.ellipse({-kBig, -kBig, kBig, kBig});
    EXPECT_EQ(test::art(s).find('.'), std::string::npos);
}

// Blits with a destination or source far off the surface, with negative or INT32-sized extents,
// and transparent blits at both extremes must all return. readRgb of an INT32_MAX-square area is
// refused as empty, while a 4x4 area at far coordinates still returns data.
TEST(BadInput, BlitsWithHugeOrNegativeSizes) {
    Surface src(8, 8, 0x123456), dst(16, 16, 0xFFFFFF);
    Canvas c(dst);
    c.bitBlt(-kBig, -kBig, INT32_MAX, INT32_MAX, src, 0, 0);
    c.bitBlt(0, 0, INT32_MAX, INT32_MAX, src, -kBig, -kBig);
    c.bitBlt(0, 0, -5, -5, src, 0, 0);
    c.stretchBlt(-kBig, -kBig, INT32_MAX, INT32_MAX, src, 0, 0, 8, 8);
    c.stretchBlt(0, 0, 16, 16, src, -kBig, -kBig, INT32_MAX, INT32_MAX);
    c.stretchBlt(0, 0, INT32_MIN, INT32_MIN, src, 0, 0, 8, 8);
    c.transparentBlt(INT32_MAX, INT32_MAX, src, 0);
    c.transparentBlt(INT32_MIN, INT32_MIN, src, 0);
    const image::Picture pic = fromSurface(src);
    drawRgbStretched(c, pic, {-kBig, -kBig, kBig, kBig});
    drawRgbStretched(c, pic, {kBig, kBig, -kBig, -kBig});
    drawRgb(c, pic, INT32_MAX, INT32_MIN, 0);
    EXPECT_TRUE(readRgb(c, 0, 0, INT32_MAX, INT32_MAX).empty());
    EXPECT_FALSE(readRgb(c, INT32_MAX - 2, INT32_MAX - 2, 4, 4).empty());
    SUCCEED();
}

// Two million characters on one line and 100000 lines of "ab cd" are drawn, wrapped and measured.
// With kCalcRect the rectangle's bottom grows past one million, which is more than ten units for
// each of the 100000 lines. A one-line string's extent is one font height, however wide the string
// is.
TEST(BadInput, HugeAndEmptyTexts) {
    FontLibrary fonts;
    Surface s(100, 40, 0xFFFFFF);
    Canvas c(s);
    LogFont lf;
    lf.faceName = "Arial";
    lf.height = -12;
    c.selectFont(fonts.create(lf));
    const std::string huge(2'000'000, 'W');
    c.textOut(0, 0, huge);
    c.textOut(-kBig, -kBig, huge);
    c.textOut(kBig, kBig, "x");
    c.textOut(0, 0, "");
    Rect r{0, 0, 100, 40};
    c.drawText(huge, r, dt::kWordBreak);
    c.drawText(huge, r, dt::kSingleLine | dt::kEndEllipsis);
    std::string words;
    for (int i = 0; i < 100000; ++i) words += "ab cd\r\n";
    c.drawText(words, r, dt::kWordBreak | dt::kCenter);
    Rect calc{0, 0, 100, 0};
    c.drawText(words, calc, dt::kCalcRect | dt::kWordBreak);
    EXPECT_GT(calc.bottom, 1000000);
    EXPECT_EQ(c.textExtent(huge).cy, c.textMetrics().height);
    Rect empty{kBig, kBig, -kBig, -kBig};
    c.drawText("text", empty, dt::kCenter | dt::kVCenter | dt::kSingleLine);
}

// Each extreme value is used at once for height, width, escapement and weight, with its low byte
// as the character set and a 200-character face name. Every request must still give a font whose
// height lies between 1 and 2000.
TEST(BadInput, ExtremeFontRequests) {
    FontLibrary fonts;
    Surface s(50, 50, 0xFFFFFF);
    Canvas c(s);
    for (std::int32_t h : {INT32_MIN, -100000, -1, 1, 100000, INT32_MAX}) {
        LogFont lf;
        lf.faceName = std::string(200, 'Z');
        lf.height = h;
        lf.width = h;
        lf.escapement = h;
        lf.weight = h;
        lf.charSet = static_cast<std::uint8_t>(h);
        auto f = fonts.create(lf);
        ASSERT_TRUE(f);
        c.selectFont(f);
        c.textOut(0, 0, "Ag\xFF");
        EXPECT_GT(c.textMetrics().height, 0);
        EXPECT_LE(c.textMetrics().height, 2000);
    }
}

// 100000 by 100000 is 1e10 pixels, and a negative width gives no pixels, so both sizes are
// refused. A Picture given dimensions but no pixels counts as empty, and drawRgb and blend return
// false for it.
TEST(BadInput, PictureSizesBeyondTheLimitAreRefused) {
    EXPECT_TRUE(image::Picture::create(100000, 100000).empty());
    EXPECT_TRUE(image::Picture::create(-1, 5).empty());
    EXPECT_FALSE(Surface(100000, 100000).valid());
    image::Picture lying;
    lying.width = 1000;
    lying.height = 1000;  // no pixels
    EXPECT_TRUE(lying.empty());
    Surface s(4, 4);
    Canvas c(s);
    EXPECT_FALSE(drawRgb(c, lying, 0, 0));
    EXPECT_FALSE(blend(lying, lying, 0.5));
}

}  // namespace
}  // namespace kvr::gfx
