// Display mode decisions, window placement, shape regions and the backdrop picture.
#include "shell/window_layout.h"

#include <gtest/gtest.h>

using namespace kvr::shell;
using kvr::platform::Rect;

TEST(DisplayMode, Decisions) {
    struct Case {
        int change, force, index, screenWidth;
        bool switchMode, clear;
        Size target;
    } cases[] = {
        {0, 0, 3, 1280, false, false, {0, 0}},
        {1, 0, 3, 1024, false, true, {1024, 768}},  // already that wide
        {1, 0, 0, 1280, true, false, {640, 480}},
        {1, 0, 3, 800, false, true, {1024, 768}},  // narrower screen, not forced
        {1, 1, 3, 800, true, false, {1024, 768}},  // forced
        {1, 0, 7, 1920, true, false, {640, 480}},  // unknown index keeps 640x480
    };
    for (const Case& c : cases) {
        DisplayModeDecision d = decideDisplayMode(c.change, c.force, c.index, {c.screenWidth, 768});
        EXPECT_EQ(d.switchMode, c.switchMode) << c.index << " " << c.screenWidth;
        EXPECT_EQ(d.clearSetting, c.clear) << c.index << " " << c.screenWidth;
        if (c.change) {
            EXPECT_EQ(d.target, c.target);
        }
    }
}

TEST(Placement, CentredRememberedAndDeferred) {
    Size screen{1920, 1080};
    Size window{640, 480};
    EXPECT_EQ(placeWindow(screen, window, std::nullopt).position, (Point{640, 300}));
    EXPECT_EQ(placeWindow(screen, window, Point{-1, 300}).position, (Point{640, 300}));
    EXPECT_EQ(placeWindow(screen, window, Point{10, 20}).position, (Point{10, 20}));
    Placement zero = placeWindow(screen, window, Point{0, 0});
    EXPECT_TRUE(zero.deferred);
    EXPECT_FALSE(placeWindow(screen, window, Point{10, 0}).deferred);
    // A window as large as the screen centres to (0,0), which is deferred the same way.
    EXPECT_TRUE(placeWindow({640, 480}, window, std::nullopt).deferred);
}

TEST(ShapeRegion, MaskThreshold) {
    // Row 0: 249 inside, 250 outside, 0 inside; row 1: all outside; missing bytes are outside.
    std::vector<uint8_t> mask{249, 250, 0, 255, 255, 255, 10};
    ShapeRegion r = maskRegion(3, 3, mask);
    EXPECT_EQ(r, (ShapeRegion{Rect{0, 0, 1, 1}, Rect{2, 0, 3, 1}, Rect{0, 2, 1, 3}}));
}

TEST(ShapeRegion, PolygonFillAndOutline) {
    // A 4x4 square from (0,0) to (4,4): interior pixels 0..3 plus the outline column and row 4.
    ShapeRegion square = polygonRegion({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {10, 10});
    ASSERT_EQ(square.size(), 5u);
    for (int y = 0; y < 5; ++y) EXPECT_EQ(square[static_cast<size_t>(y)], (Rect{0, y, 5, y + 1}));
    // A single point is the pixel itself; points far outside are clipped to the window.
    EXPECT_EQ(polygonRegion({{3, 2}}, {10, 10}), (ShapeRegion{Rect{3, 2, 4, 3}}));
    ShapeRegion huge =
        polygonRegion({{-100000, -100000}, {100000, -100000}, {100000, 100000}}, {8, 8});
    for (const Rect& rect : huge) {
        EXPECT_GE(rect.left, 0);
        EXPECT_LE(rect.right, 8);
    }
    // Even-odd: a bow tie's crossing does not fill twice, and both halves are in.
    ShapeRegion bow = polygonRegion({{0, 0}, {8, 8}, {8, 0}, {0, 8}}, {9, 9});
    EXPECT_FALSE(bow.empty());
}

TEST(Backdrop, FillTileStretch) {
    std::vector<uint8_t> rgb{255, 0, 0, 0, 255, 0};  // 2x1: red, green
    BackdropPicture pic{2, 1, rgb.data()};
    auto once = paintBackdrop({5, 2}, 0x00FF0000, 0, pic);  // colour is 0xBBGGRR: blue
    EXPECT_EQ(once[0], 0xFF0000u);
    EXPECT_EQ(once[1], 0x00FF00u);
    EXPECT_EQ(once[2], 0x0000FFu);
    EXPECT_EQ(once[5], 0x0000FFu);
    auto tiled = paintBackdrop({5, 2}, 0, 1, pic);
    EXPECT_EQ(tiled, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000,
                                            0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000}));
    auto stretched = paintBackdrop({4, 1}, 0x123456, 2, pic);
    EXPECT_EQ(stretched, (std::vector<uint32_t>{0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00}));
}
