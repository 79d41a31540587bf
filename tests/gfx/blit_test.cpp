/*
 * Tests copying pixels onto a Canvas: bitBlt with clipping, window origin, overlap and raster
 * operations; stretchBlt with nearest sampling and with mirroring through negative extents;
 * transparentBlt with a key colour; and copies from raw 32-bit buffers through copyFrame32 and
 * Frame32 views. Small surfaces use colours 1 to 6, which codes prints as letters a to f with '.'
 * for white, so each expected image reads as rows of text. The Frame32 tests use a padded,
 * unaligned buffer whose pixels encode their own position.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/canvas.h"
#include "test_util.h"

namespace kvr::gfx {
namespace {

using test::art;
using test::rows;

// Pixel (x, y) gets colour 1 + x + 3y, so row 0 holds 1 2 3 and row 1 holds 4 5 6.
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
    // The destination starts one column left of the surface, which drops a. The 10x10 size runs
    // past both the 3x2 source and the 5x3 destination.
    c.bitBlt(-1, 0, 10, 10, src, 0, 0);  // source and destination clipped
    EXPECT_EQ(codes(dst), rows({"bc...", "ef...", "....."}));
    dst.fill(0xFFFFFF);
    c.setWindowOrigin({10, 10});
    // With origin (10, 10), the logical point (13, 11) is device point (3, 1). Starting the source
    // at row 1 leaves only one row, e f.
    c.bitBlt(13, 11, 3, 2, src, 1, 1);
    EXPECT_EQ(codes(dst), rows({".....", "...ef", "....."}));
}

TEST(BitBlt, OverlappingCopyWithinOneSurface) {
    Surface s(5, 1);
    for (int x = 0; x < 5; ++x) s.set(x, 0, x + 1);
    Canvas c(s);
    // Copying right by one within the same surface gives aabcd, so each source pixel is read
    // before the copy overwrites it.
    c.bitBlt(1, 0, 4, 1, s, 0, 0);
    EXPECT_EQ(codes(s), rows({"aabcd"}));
}

// Blue onto green: OR gives 0x00FFFF. XOR with blue then restores 0x00FF00. Inverting the
// destination within 24 bits gives 0xFF00FF, and Blackness gives 0.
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
    // One destination row spans both source rows, and sampling at its centre picks row 1 (d e f).
    // Only the first three pixels of row 0 change.
    c.stretchBlt(0, 0, 3, 1, src, 0, 0, 3, 2);  // halving: centre sampling takes the second row
    EXPECT_EQ(codes(dst), rows({"defbcc", "ddeeff"}));
}

TEST(StretchBlt, MirrorsHorizontally) {
    const Surface src = pattern();
    Surface dst(3, 2, 0xFFFFFF);
    Canvas c(dst);
    // A negative width from x = 3 writes the columns right to left. A negative height from y = 2
    // writes the rows bottom to top.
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

TEST(CopyFrame32, RowsFollowTheStrideAndTheTopByteIsCleared) {
    // Two rows of two pixels, each row padded to 12 bytes, starting one byte into the buffer so
    // that no row is aligned for a Pixel.
    std::vector<std::uint8_t> buffer(1 + 24, 0xEE);
    const std::uint8_t rows2[2][8] = {{0x01, 0x02, 0x03, 0xFF, 0x04, 0x05, 0x06, 0x80},
                                      {0x07, 0x08, 0x09, 0x00, 0x0A, 0x0B, 0x0C, 0x7F}};
    std::memcpy(buffer.data() + 1, rows2[0], 8);
    std::memcpy(buffer.data() + 1 + 12, rows2[1], 8);
    Surface out(5, 5, 0x123456);
    // The 5x5 surface is replaced by a 2x2 one. Each pixel is built from its first three bytes,
    // low byte first, so 01 02 03 FF becomes 0x030201 whatever the fourth byte holds.
    ASSERT_TRUE(copyFrame32(buffer.data() + 1, 2, 2, 12, out));
    ASSERT_EQ(out.width(), 2);
    ASSERT_EQ(out.height(), 2);
    EXPECT_EQ(out.row(0)[0], 0x030201u);
    EXPECT_EQ(out.row(0)[1], 0x060504u);
    EXPECT_EQ(out.row(1)[0], 0x090807u);
    EXPECT_EQ(out.row(1)[1], 0x0C0B0Au);

    // Each refused call must leave the target as it was: still 1x1 and holding 0x42. A stride of 7
    // is shorter than a 2-pixel row of 8 bytes, and 65536 squared is 2^32 pixels.
    struct Case {
        const char* label;
        const std::uint8_t* data;
        std::int32_t width, height;
        std::int64_t stride;
    } refused[] = {
        {"no data", nullptr, 2, 2, 8},
        {"no width", buffer.data(), 0, 2, 8},
        {"negative height", buffer.data(), 2, -1, 8},
        {"stride shorter than a row", buffer.data(), 2, 2, 7},
        {"more pixels than a surface may hold", buffer.data(), 65536, 65536, 65536 * 4},
    };
    for (const Case& c : refused) {
        Surface kept(1, 1, 0x42);
        EXPECT_FALSE(copyFrame32(c.data, c.width, c.height, c.stride, kept)) << c.label;
        EXPECT_EQ(kept.width(), 1) << c.label;
        EXPECT_EQ(kept.row(0)[0], 0x42u) << c.label;
    }
}

// A frame in someone else's memory: each pixel's bytes are (blue, green, red, alpha) with the
// position in the low bytes, rows padded, the whole starting `offset` bytes into the buffer.
struct ForeignFrame {
    std::vector<std::uint8_t> bytes;
    // Points into bytes, so it stays valid only while this object lives where it was built.
    Frame32 frame;
    // The buffer is filled with 0xEE first so that padding and the leading offset bytes differ
    // from pixel bytes. The alpha byte of each pixel is 0xFF.
    ForeignFrame(std::int32_t width, std::int32_t height, std::int64_t stride, std::size_t offset)
        : bytes(offset + static_cast<std::size_t>(stride) * height, 0xEE) {
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                std::uint8_t* p = bytes.data() + offset + y * stride + x * 4;
                p[0] = static_cast<std::uint8_t>(x);
                p[1] = static_cast<std::uint8_t>(y);
                p[2] = static_cast<std::uint8_t>(x + y);
                p[3] = 0xFF;
            }
        frame = Frame32{bytes.data() + offset, width, height, stride};
    }
    // The value a landed pixel should hold: red x + y, green y, blue x, top byte cleared. For
    // example, (3, 2) gives 0x050203.
    static Pixel expected(std::int32_t x, std::int32_t y) {
        return static_cast<Pixel>(((x + y) & 0xFF) << 16 | (y & 0xFF) << 8 | (x & 0xFF));
    }
};

TEST(BitBltFrame32, EverySpanLengthAndAlignmentCopiesOpaquePixels) {
    // Spans short and long, starting anywhere in a 32-byte line, from unaligned sources: each
    // pixel lands once with its top byte cleared and nothing beside the span changes.
    const ForeignFrame source(150, 1, 150 * 4 + 3, 1);
    for (std::int32_t width : {1, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 150})
        for (std::int32_t left = 0; left < 9; ++left) {
            Surface dst(170, 1, 0x424242);
            Canvas canvas(dst);
            canvas.bitBlt(left, 0, width, 1, source.frame, 0, 0);
            for (std::int32_t x = 0; x < 170; ++x) {
                const bool inside = x >= left && x < left + width;
                ASSERT_EQ(dst.at(x, 0), inside ? ForeignFrame::expected(x - left, 0) : 0x424242u)
                    << "width " << width << " left " << left << " x " << x;
            }
        }
}

TEST(BitBltFrame32, FollowsTheStrideTheClipTheOriginAndTheFrameEdges) {
    const ForeignFrame source(6, 5, 6 * 4 + 8, 3);
    struct Case {
        const char* label;
        std::int32_t x, y, w, h, sx, sy;
        Rect clip;                  // device coordinates
        Point origin;               // the canvas's window origin
        Rect expectDevice;          // where pixels land; the rest keeps its fill
        std::int32_t fromX, fromY;  // the frame pixel at expectDevice's top-left
    } cases[] = {
        {"whole frame", 1, 1, 6, 5, 0, 0, {0, 0, 10, 10}, {0, 0}, {1, 1, 7, 6}, 0, 0},
        {"larger than the frame", 0, 0, 20, 20, 0, 0, {0, 0, 10, 10}, {0, 0}, {0, 0, 6, 5}, 0, 0},
        {"source offset", 0, 0, 3, 2, 2, 1, {0, 0, 10, 10}, {0, 0}, {0, 0, 3, 2}, 2, 1},
        {"negative source", 2, 2, 4, 4, -1, -2, {0, 0, 10, 10}, {0, 0}, {3, 4, 6, 6}, 0, 0},
        {"clipped", 0, 0, 6, 5, 0, 0, {2, 1, 4, 3}, {0, 0}, {2, 1, 4, 3}, 2, 1},
        {"window origin", 3, 3, 6, 5, 0, 0, {0, 0, 10, 10}, {2, 1}, {1, 2, 7, 7}, 0, 0},
        {"off the surface", -4, -3, 6, 5, 0, 0, {0, 0, 10, 10}, {0, 0}, {0, 0, 2, 2}, 4, 3},
    };
    // In "negative source", destination x 2..5 reads source x -1..2, and destination y 2..5 reads
    // source y -2..1. The parts below 0 are dropped, so pixels land in (3, 4)-(6, 6), starting at
    // frame pixel (0, 0).
    for (const Case& c : cases) {
        Surface dst(10, 10, 0x424242);
        Canvas canvas(dst);
        canvas.setWindowOrigin(c.origin);
        // The case gives the clip in device coordinates, so the origin is added to form the
        // rectangle passed to intersectClipRect.
        canvas.intersectClipRect({c.clip.left + c.origin.x, c.clip.top + c.origin.y,
                                  c.clip.right + c.origin.x, c.clip.bottom + c.origin.y});
        canvas.bitBlt(c.x, c.y, c.w, c.h, source.frame, c.sx, c.sy);
        for (std::int32_t y = 0; y < 10; ++y)
            for (std::int32_t x = 0; x < 10; ++x) {
                const Rect& e = c.expectDevice;
                const bool inside = x >= e.left && x < e.right && y >= e.top && y < e.bottom;
                const Pixel want =
                    inside ? ForeignFrame::expected(c.fromX + (x - e.left), c.fromY + (y - e.top))
                           : 0x424242u;
                ASSERT_EQ(dst.at(x, y), want) << c.label << " at " << x << "," << y;
            }
    }
    // A frame that is not one draws nothing.
    Surface dst(4, 4, 0x424242);
    Canvas canvas(dst);
    // An empty Frame32, a stride of 23 bytes (shorter than six 4-byte pixels) and a zero width
    // must each leave the surface untouched.
    for (const Frame32& bad :
         {Frame32{}, Frame32{source.frame.data, 6, 5, 23}, Frame32{source.frame.data, 0, 5, 32}})
        canvas.bitBlt(0, 0, 4, 4, bad, 0, 0);
    EXPECT_EQ(dst.at(0, 0), 0x424242u);
    EXPECT_EQ(dst.at(3, 3), 0x424242u);
}

}  // namespace
}  // namespace kvr::gfx
