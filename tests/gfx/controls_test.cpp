#include <gtest/gtest.h>

#include "gfx/canvas.h"
#include "test_util.h"

namespace kvr::gfx {
namespace {

using test::art;
using test::rows;

// Legend for the classic scheme: W highlight, L light, F face, S shadow, D dark shadow, K black.
const std::vector<std::pair<Pixel, char>> kLegend = {{0xFFFFFF, 'W'}, {0xE0E0E0, 'L'},
                                                     {0xC0C0C0, 'F'}, {0x808080, 'S'},
                                                     {0x404040, 'D'}, {0x000000, 'K'}};

std::string drawn(int w, int h, Rect r, unsigned type, unsigned state) {
    Surface s(w, h, 0x123456);
    Canvas c(s);
    EXPECT_TRUE(c.drawFrameControl(r, type, state));
    return art(s, 0x123456, kLegend);
}

TEST(FrameControl, PushButtonForms) {
    EXPECT_EQ(drawn(6, 5, {0, 0, 6, 5}, dfc::kButton, dfcs::kButtonPush),
              rows({"WWWWWD", "WLLLSD", "WLFFSD", "WSSSSD", "DDDDDD"}));
    EXPECT_EQ(drawn(6, 5, {0, 0, 6, 5}, dfc::kButton, dfcs::kButtonPush | dfcs::kPushed),
              rows({"DDDDDW", "DSSSLW", "DSFFLW", "DLLLLW", "WWWWWW"}));
    EXPECT_EQ(drawn(6, 5, {0, 0, 6, 5}, dfc::kButton, dfcs::kButtonPush | dfcs::kFlat),
              rows({"SSSSSS", "SFFFFS", "SFFFFS", "SFFFFS", "SSSSSS"}));
    EXPECT_EQ(
        drawn(6, 5, {0, 0, 6, 5}, dfc::kButton, dfcs::kButtonPush | dfcs::kFlat | dfcs::kMono),
        rows({"KKKKKK", "KFFFFK", "KFFFFK", "KFFFFK", "KKKKKK"}));
}

TEST(FrameControl, ScrollArrowsPointTheirWay) {
    // A 15x15 arrow button holds a 7-wide, 4-deep triangle in the middle.
    Surface s(15, 15, 0x123456);
    Canvas c(s);
    ASSERT_TRUE(c.drawFrameControl({0, 0, 15, 15}, dfc::kScroll, dfcs::kScrollDown));
    EXPECT_EQ(s.colorAt(4, 5), 0u);  // wide top row of a down arrow
    EXPECT_EQ(s.colorAt(10, 5), 0u);
    EXPECT_EQ(s.colorAt(7, 8), 0u);  // tip
    EXPECT_NE(s.colorAt(6, 8), 0u);
    ASSERT_TRUE(c.drawFrameControl({0, 0, 15, 15}, dfc::kScroll, dfcs::kScrollUp | dfcs::kPushed));
    EXPECT_EQ(s.colorAt(8, 6), 0u);         // tip, moved by one pixel
    EXPECT_EQ(s.colorAt(5, 9), 0u);         // wide bottom row
    EXPECT_EQ(s.colorAt(0, 0), 0x808080u);  // pushed scroll buttons have a flat frame
}

TEST(FrameControl, UnknownKindsDrawNothing) {
    Surface s(4, 4, 0x123456);
    Canvas c(s);
    EXPECT_FALSE(c.drawFrameControl({0, 0, 4, 4}, dfc::kCaption, 0));
    EXPECT_EQ(art(s, 0x123456), rows({"....", "....", "....", "...."}));
}

TEST(DrawEdge, AdjustReturnsTheInterior) {
    Surface s(6, 6, 0x123456);
    Canvas c(s);
    Rect r{0, 0, 6, 6};
    c.drawEdge(r, edge::kSunken, bf::kRect | bf::kAdjust);
    EXPECT_EQ(r, (Rect{2, 2, 4, 4}));
    EXPECT_EQ(s.colorAt(0, 0), 0x808080u);
    EXPECT_EQ(s.colorAt(5, 5), 0xFFFFFFu);
    EXPECT_EQ(s.colorAt(1, 1), 0x404040u);
}

}  // namespace
}  // namespace kvr::gfx
