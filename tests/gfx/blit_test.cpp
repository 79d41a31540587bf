#include <gtest/gtest.h>

#include "gfx/canvas.h"
#include "test_util.h"

namespace kvr::gfx {
namespace {

using test::art;
using test::rows;

Surface pattern() {  // 3x2: a b c / d e f as distinct colours
    Surface s(3, 2);
    Pixel v = 1;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) s.set(x, y, v++);
    return s;
}

std::string codes(const Surface& s) {
    return art(s, 0xFFFFFF, {{1, 'a'}, {2, 'b'}, {3, 'c'}, {4, 'd'}, {5, 'e'}, {6, 'f'}});
}

TEST(BitBlt, CopiesClipsAndHonoursTheOrigin) {
    const Surface src = pattern();
    Surface dst(5, 3, 0xFFFFFF);
    Canvas c(dst);
    c.bitBlt(1, 1, 3, 2, src, 0, 0);
    EXPECT_EQ(codes(dst), rows({".....", ".abc.", ".def."}));
    dst.fill(0xFFFFFF);
    c.bitBlt(-1, 0, 10, 10, src, 0, 0);  // source and destination clipped
    EXPECT_EQ(codes(dst), rows({"bc...", "ef...", "....."}));
    dst.fill(0xFFFFFF);
    c.setWindowOrigin({10, 10});
    c.bitBlt(13, 11, 3, 2, src, 1, 1);
    EXPECT_EQ(codes(dst), rows({".....", "...ef", "....."}));
}

TEST(BitBlt, OverlappingCopyWithinOneSurface) {
    Surface s(5, 1);
    for (int x = 0; x < 5; ++x) s.set(x, 0, x + 1);
    Canvas c(s);
    c.bitBlt(1, 0, 4, 1, s, 0, 0);
    EXPECT_EQ(codes(s), rows({"aabcd"}));
}

TEST(BitBlt, RasterOperations) {
    Surface src(1, 1, 0x0000FF), dst(1, 1, 0x00FF00);
    Canvas c(dst);
    c.bitBlt(0, 0, 1, 1, src, 0, 0, Rop::SrcPaint);
    EXPECT_EQ(dst.at(0, 0), 0x00FFFFu);
    c.bitBlt(0, 0, 1, 1, src, 0, 0, Rop::SrcInvert);
    EXPECT_EQ(dst.at(0, 0), 0x00FF00u);
    c.bitBlt(0, 0, 1, 1, src, 0, 0, Rop::DstInvert);
    EXPECT_EQ(dst.at(0, 0), 0xFF00FFu);
    c.bitBlt(0, 0, 1, 1, src, 0, 0, Rop::Blackness);
    EXPECT_EQ(dst.at(0, 0), 0u);
}

TEST(StretchBlt, NearestPixelAndMirroring) {
    const Surface src = pattern();
    Surface dst(6, 2, 0xFFFFFF);
    Canvas c(dst);
    c.stretchBlt(0, 0, 6, 2, src, 0, 0, 3, 2);
    EXPECT_EQ(codes(dst), rows({"aabbcc", "ddeeff"}));
    c.stretchBlt(0, 0, 3, 1, src, 0, 0, 3, 2);  // halving: centre sampling takes the second row
    EXPECT_EQ(codes(dst), rows({"defbcc", "ddeeff"}));
}

TEST(StretchBlt, MirrorsHorizontally) {
    const Surface src = pattern();
    Surface dst(3, 2, 0xFFFFFF);
    Canvas c(dst);
    c.stretchBlt(3, 0, -3, 2, src, 0, 0, 3, 2);
    EXPECT_EQ(codes(dst), rows({"cba", "fed"}));
    c.stretchBlt(0, 2, 3, -2, src, 0, 0, 3, 2);
    EXPECT_EQ(codes(dst), rows({"def", "abc"}));
}

TEST(TransparentBlt, LeavesTheKeyOut) {
    Surface src(3, 1);
    src.set(0, 0, 1);
    src.set(1, 0, toPixel(0x00FF00));
    src.set(2, 0, 3);
    Surface dst(3, 1, 0xFFFFFF);
    Canvas c(dst);
    c.transparentBlt(0, 0, src, 0x00FF00);
    EXPECT_EQ(codes(dst), rows({"a.c"}));
}

}  // namespace
}  // namespace kvr::gfx
