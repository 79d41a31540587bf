// Picture transform arithmetic: angles, turned boxes, the geometry that keeps the origin in
// place, the rotation resampler and its mask, the outline, and the scroll bar ranges.
#include "presentation/picture_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "presentation/picture_scrollbars.h"

namespace kvr::presentation {
namespace {

document::Picture numbered(int w, int h) {
    document::Picture p = document::Picture::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p.at(x, y);
            px[0] = static_cast<uint8_t>(x);
            px[1] = static_cast<uint8_t>(y);
            px[2] = static_cast<uint8_t>(x * 7 + y * 3);
        }
    return p;
}

TEST(PictureTransform, NormalisesAngles) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double in, out;
    } cases[] = {{0, 0},    {-30, 330},        {450.5, 90.5}, {360, 0},  {720, 0},
                 {-360, 0}, {std::nan(""), 0}, {inf, 0},      {-inf, 0}, {-1e-20, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(normaliseAngle(c.in), c.out);
    }
    const double huge = normaliseAngle(1e300);
    EXPECT_TRUE(huge >= 0 && huge < 360);
    EXPECT_EQ(angleSinCos(90).sine, 1);
    EXPECT_EQ(angleSinCos(90).cosine, 0);
    EXPECT_EQ(angleSinCos(180).cosine, -1);
    EXPECT_EQ(angleSinCos(270).sine, -1);
    EXPECT_NEAR(angleSinCos(30).sine, 0.5, 1e-5);
}

// The geometry table: the box an object of size w × h gets when turned about its origin.
TEST(PictureTransform, GeometryKeepsTheOriginInPlace) {
    const TransformInput unturned{{200, 100}, {100, 50}, {200, 100}, 0, {10, 20, 210, 120}};
    const struct {
        int w, h;
        double angle;
        gfx::Rect box;
        gfx::Point inBox;
    } cases[] = {
        {200, 100, 0, {10, 20, 210, 120}, {100, 50}},
        {200, 100, 90, {61, -30, 161, 170}, {49, 100}},  // (L + 51, T − 50, L + 151, T + 150)
        {200, 100, 180, {11, 21, 211, 121}, {99, 49}},
        {100, 50, 0, {60, 45, 160, 95}, {50, 25}},  // half size about the centre
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const auto g = transformGeometry(unturned, c.w, c.h, c.angle);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->box, c.box);
        EXPECT_EQ(g->originInBox, c.inBox);
    }
    // 33°: the box grows to hold the turned corners, and the origin stays on the page point.
    const auto g33 = transformGeometry(unturned, 200, 100, 33);
    ASSERT_TRUE(g33);
    EXPECT_EQ(g33->box.width(), 223);   // 200·cos 33° + 100·sin 33° = 222.2
    EXPECT_EQ(g33->box.height(), 194);  // 200·sin 33° + 100·cos 33° = 192.8
    EXPECT_EQ(g33->box.left + g33->originInBox.x, 110);
    EXPECT_EQ(g33->box.top + g33->originInBox.y, 70);
    // No base size or no size: nothing.
    EXPECT_FALSE(transformGeometry({{0, 0}, {}, {}, 0, {}}, 10, 10, 0));
    EXPECT_FALSE(transformGeometry(unturned, 0, 10, 0));
    EXPECT_FALSE(transformGeometry(unturned, 10, -1, 0));
}

TEST(PictureTransform, QuarterTurnCopiesEveryPixelExactly) {
    const document::Picture source = numbered(200, 100);
    const auto turned = rotatePicture(source, nullptr, {100, 50}, 100, 200, {49, 100}, 90);
    ASSERT_TRUE(turned);
    for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 100; x += 3) {
            // Destination (x, y) samples the source at (y, 99 − x).
            EXPECT_EQ(turned->picture.colorAt(x, y), source.colorAt(y, 99 - x)) << x << "," << y;
            EXPECT_EQ(turned->mask.colorAt(x, y), 0xFFFFFFu);
        }
}

TEST(PictureTransform, TurnedEdgesAreSoftAndOutsideIsBlack) {
    const document::Picture source = numbered(20, 10);
    const auto g = transformGeometry({{20, 10}, {10, 5}, {20, 10}, 0, {0, 0, 20, 10}}, 20, 10, 45);
    ASSERT_TRUE(g);
    const auto turned = rotatePicture(source, nullptr, g->originInPicture, g->box.width(),
                                      g->box.height(), g->originInBox, 45);
    ASSERT_TRUE(turned);
    // The box's corner lies outside the turned picture: black and transparent.
    EXPECT_EQ(turned->picture.colorAt(0, 0), 0u);
    EXPECT_EQ(turned->mask.colorAt(0, 0), 0u);
    // The centre is covered fully; some edge pixel only partly.
    EXPECT_EQ(turned->mask.colorAt(g->originInBox.x, g->originInBox.y), 0xFFFFFFu);
    bool partial = false;
    for (int y = 0; y < turned->mask.height; ++y)
        for (int x = 0; x < turned->mask.width; ++x) {
            const uint8_t m = turned->mask.at(x, y)[0];
            partial = partial || (m > 0 && m < 255);
        }
    EXPECT_TRUE(partial);
    // A source mask scales the coverage.
    document::Picture grey = document::Picture::create(20, 10);
    std::fill(grey.rgb.begin(), grey.rgb.end(), uint8_t{100});
    const auto masked = rotatePicture(source, &grey, g->originInPicture, g->box.width(),
                                      g->box.height(), g->originInBox, 45);
    EXPECT_EQ(masked->mask.at(g->originInBox.x, g->originInBox.y)[0], 100);
    // A destination too large to make is refused.
    EXPECT_FALSE(rotatePicture(source, nullptr, {0, 0}, 100000, 100000, {0, 0}, 45));
}

TEST(PictureTransform, OutlineTurnsWithThePicture) {
    const std::vector<document::Point> path{{0, 0}, {20, 0}, {20, 10}, {0, 10}};
    // Double size, a quarter turn about the centre.
    const auto outline = transformOutline(path, {20, 10}, {40, 20}, {20, 10}, {10, 20}, 90);
    const std::vector<document::Point> expected{{20, 0}, {20, 40}, {0, 40}, {0, 0}};
    EXPECT_EQ(outline, expected);
    EXPECT_TRUE(transformOutline(path, {0, 10}, {40, 20}, {}, {}, 0).empty());

    document::Picture mask;
    ASSERT_TRUE(clipMaskToOutline(mask, {8, 8}, {{2, 2}, {6, 2}, {6, 6}, {2, 6}}));
    EXPECT_EQ(mask.colorAt(0, 0), 0u);
    EXPECT_EQ(mask.colorAt(4, 4), 0xFFFFFFu);
}

TEST(PictureScrollBars, RangesAndConversions) {
    // 300-pixel picture in a 200-pixel object: range −100 … 199, page 200.
    ScrollInfo wide = scrollInfoFor(200, 300, 0);
    EXPECT_EQ(wide.minimum, -100);
    EXPECT_EQ(wide.maximum, 199);
    EXPECT_EQ(wide.page, 200);
    EXPECT_EQ(wide.position, -100);
    EXPECT_EQ(scrollForPosition(wide, -100), 0);
    EXPECT_EQ(scrollForPosition(wide, 0), -100);
    // A 100-pixel picture in the same object: 0 … 199, page 100, position = scroll.
    const ScrollInfo narrow = scrollInfoFor(200, 100, 30);
    EXPECT_EQ(narrow.minimum, 0);
    EXPECT_EQ(narrow.page, 100);
    EXPECT_EQ(scrollForPosition(narrow, 30), 30);
    const struct {
        int code;
        int64_t position;
    } codes[] = {{SCROLL_LINE_BACK, -101},   {SCROLL_LINE_FORWARD, -99}, {SCROLL_PAGE_BACK, -300},
                 {SCROLL_PAGE_FORWARD, 100}, {SCROLL_THUMB_TRACK, 42},   {SCROLL_TOP, -100},
                 {SCROLL_BOTTOM, 0},         {SCROLL_END, -100}};
    for (const auto& c : codes) EXPECT_EQ(positionForCode(wide, c.code, 42), c.position) << c.code;
}

}  // namespace
}  // namespace kvr::presentation
