/*
 * Checks Canvas drawing of rectangles, lines, fills, ellipses, polygons, pens, raster ops,
 * clipping and focus rectangles by rendering onto a small Surface and comparing test_util's text
 * art. Each check builds a fresh Fixture, so pen, brush, background mode and clip never carry over
 * between cases. In the art, '.' is the white page, 'o' the grey brush and '#' any other colour,
 * usually the black pen.
 */
#include <gtest/gtest.h>

#include "gfx/canvas.h"
#include "test_util.h"

namespace kvr::gfx {
namespace {

using test::art;
using test::rows;

// A small white canvas with a black pen and a grey brush; art shows pen '#', brush 'o'.
struct Fixture {
    // surface is declared before canvas because members are built in declaration order and canvas
    // is constructed from surface.
    Surface surface;
    Canvas canvas;
    Fixture(int w, int h) : surface(w, h, 0xFFFFFF), canvas(surface) {
        canvas.selectPen({PenStyle::Solid, 1, 0x000000});
        canvas.selectBrush(Brush::solid(0x808080));
    }
    std::string picture() const { return art(surface, 0xFFFFFF, {{0x808080, 'o'}}); }
};

struct RectCase {
    const char* label;
    Rect rect;
    bool nullPen;
    std::string expected;
};

// Right and bottom are exclusive: {1, 1, 5, 4} covers x 1 to 4 and y 1 to 3, pen on the border and
// brush inside. Swapped corners are normalised, zero width draws nothing, and a one-pixel rect is
// all pen. With a null pen the fill alone covers x 1 to 3 and y 1 to 2, one smaller on the right
// and bottom.
TEST(Rectangle, EdgeCases) {
    const std::vector<RectCase> cases = {
        {"normal", {1, 1, 5, 4}, false, rows({"......", ".####.", ".#oo#.", ".####.", "......"})},
        {"corners swapped",
         {5, 4, 1, 1},
         false,
         rows({"......", ".####.", ".#oo#.", ".####.", "......"})},
        {"zero width",
         {2, 1, 2, 4},
         false,
         rows({"......", "......", "......", "......", "......"})},
        {"one pixel",
         {2, 2, 3, 3},
         false,
         rows({"......", "......", "..#...", "......", "......"})},
        {"two by two",
         {1, 1, 3, 3},
         false,
         rows({"......", ".##...", ".##...", "......", "......"})},
        {"null pen is one smaller",
         {1, 1, 5, 4},
         true,
         rows({"......", ".ooo..", ".ooo..", "......", "......"})},
        {"clipped at the top left",
         {-3, -3, 3, 3},
         false,
         rows({"oo#...", "oo#...", "###...", "......", "......"})},
        {"clipped at the bottom right",
         {4, 3, 9, 9},
         false,
         rows({"......", "......", "......", "....##", "....#o"})},
    };
    for (const auto& c : cases) {
        Fixture f(6, 5);
        if (c.nullPen) f.canvas.selectPen({PenStyle::Null, 1, 0});
        f.canvas.rectangle(c.rect);
        EXPECT_EQ(f.picture(), c.expected) << c.label;
    }
}

TEST(Rectangle, RaisedBorderOfATenByTenObjectLiesOnRowAndColumnTen) {
    // The outline path of a raised rectangle border passes through (r, t) and (r, b): lines
    // drawn to x = r and y = b land one pixel outside the filled area.
    Fixture f(12, 12);
    // The object covers x 0 to 9; the line from (10, 0) paints column 10 in rows 0 to 9, and the
    // line to (0, 10) paints row 10 from x 10 down to 1.
    f.canvas.fillRect({0, 0, 10, 10}, Brush::solid(0x808080));
    f.canvas.selectPen({PenStyle::Solid, 1, 0x404040});
    f.canvas.moveTo(10, 0);
    f.canvas.lineTo(10, 10);
    f.canvas.lineTo(0, 10);
    EXPECT_EQ(f.surface.colorAt(10, 0), 0x404040u);
    EXPECT_EQ(f.surface.colorAt(1, 10), 0x404040u);
    EXPECT_EQ(f.surface.colorAt(0, 10), 0xFFFFFFu);  // last pixel left out
}

// Unlike rectangle, fillRect keeps reversed corners, so {4, 3, 1, 1} paints nothing. frameRect
// paints a one-pixel border just inside its rectangle with the brush: rows 0 and 3, columns 0 and
// 5.
TEST(FillAndFrame, DoNotNormalise) {
    Fixture f(6, 4);
    f.canvas.fillRect({4, 3, 1, 1}, Brush::solid(0));
    EXPECT_EQ(f.picture(), rows({"......", "......", "......", "......"}));
    f.canvas.fillRect({1, 1, 4, 3}, Brush::solid(0));
    f.canvas.frameRect({0, 0, 6, 4}, Brush::solid(0x808080));
    EXPECT_EQ(f.picture(), rows({"oooooo", "o###.o", "o###.o", "oooooo"}));
}

TEST(FillRect, HatchedBrushUsesTheBackgroundModeForGaps) {
    Fixture f(8, 8);
    f.canvas.setBkMode(BkMode::Transparent);
    // With a transparent background only the hatch lines are painted; the cross pattern puts them
    // on column 3 and row 3 of this 8×8 area.
    f.canvas.fillRect({0, 0, 8, 8}, Brush::hatched(HatchStyle::Cross, 0));
    EXPECT_EQ(f.picture(), rows({"...#....", "...#....", "...#....", "########", "...#....",
                                 "...#....", "...#....", "...#...."}));
}

struct EllipseCase {
    const char* label;
    Rect rect;
    std::string expected;
};

TEST(Ellipse, EvenOddAndClippedSizes) {
    // Ellipses keep the exclusive right and bottom. A 6×2 ellipse is all outline with no room for
    // fill, and the clipped one shows the bottom-right quarter of a 10×10 ellipse around the
    // origin.
    const std::vector<EllipseCase> cases = {
        {"odd 5x5",
         {0, 0, 5, 5},
         rows({".###..", "#ooo#.", "#ooo#.", "#ooo#.", ".###..", "......"})},
        {"even 4x4",
         {1, 1, 5, 5},
         rows({"......", "..##..", ".#oo#.", ".#oo#.", "..##..", "......"})},
        {"one pixel",
         {2, 2, 3, 3},
         rows({"......", "......", "..#...", "......", "......", "......"})},
        {"flat 6x2",
         {0, 2, 6, 4},
         rows({"......", "......", "######", "######", "......", "......"})},
        {"empty", {3, 3, 3, 6}, rows({"......", "......", "......", "......", "......", "......"})},
        {"clipped",
         {-5, -5, 5, 5},
         rows({"oooo#.", "oooo#.", "ooo#..", "oo##..", "##....", "......"})},
    };
    for (const auto& c : cases) {
        Fixture f(6, 6);
        f.canvas.ellipse(c.rect);
        EXPECT_EQ(f.picture(), c.expected) << c.label;
    }
}

TEST(Ellipse, IsSymmetricAtLargeSizes) {
    Fixture f(101, 60);
    // A 101-wide, 60-high ellipse must mirror about column 50 and about the line between rows 29
    // and 30.
    f.canvas.ellipse({0, 0, 101, 60});
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 101; ++x) {
            ASSERT_EQ(f.surface.at(x, y), f.surface.at(100 - x, y)) << x << "," << y;
            ASSERT_EQ(f.surface.at(x, y), f.surface.at(x, 59 - y)) << x << "," << y;
        }
}

TEST(Polygon, OutlineIncludesEveryVertex) {
    Fixture f(7, 6);
    // Polygon vertices are painted: the outline reaches x 5 and y 4, where a rectangle with these
    // corners would stop at x 4 and y 3.
    f.canvas.polygon({{1, 1}, {5, 1}, {5, 4}, {1, 4}});
    EXPECT_EQ(f.picture(),
              rows({".......", ".#####.", ".#ooo#.", ".#ooo#.", ".#####.", "......."}));
}

// Pixels of a convex shape that break "the fill reaches its outline and stays inside it":
// page-colour pixels between painted ones of a row or column, and brush pixels that end one.
int fillOutlineFaults(const Surface& s) {
    // Scans each row, then each column, from its first to its last non-page pixel. A page pixel
    // between them counts as a gap, and a brush pixel at either end counts as fill outside the
    // outline. E.g. row ".#o.o#" has first 1 and last 5 with a page pixel at 3, so one fault.
    const Pixel page = toPixel(0xFFFFFF), brush = toPixel(0x808080);
    int faults = 0;
    auto scan = [&](int count, int length, auto at) {
        for (int line = 0; line < count; ++line) {
            int first = -1, last = -1;
            for (int i = 0; i < length; ++i)
                if (at(line, i) != page) {
                    if (first < 0) first = i;
                    last = i;
                }
            if (first < 0) continue;
            for (int i = first; i <= last; ++i) faults += at(line, i) == page;
            // first != last keeps a one-pixel run from counting its brush pixel twice.
            faults += (at(line, first) == brush) + (first != last && at(line, last) == brush);
        }
    };
    scan(s.height(), s.width(), [&](int y, int x) { return s.at(x, y); });
    scan(s.width(), s.height(), [&](int x, int y) { return s.at(x, y); });
    return faults;
}

TEST(Polygon, FillReachesTheOutlineInEveryEdgeDirection) {
    // Each triangle has its slanted edge drawn in another direction: down-right, up-right,
    // down-left, up-left. Sizes of 30 and skewed slopes exercise both kinds of line steps.
    const std::vector<std::vector<Point>> triangles = {
        {{1, 1}, {31, 31}, {1, 31}}, {{31, 1}, {31, 31}, {1, 31}}, {{31, 1}, {1, 31}, {1, 1}},
        {{1, 1}, {31, 1}, {31, 31}}, {{1, 1}, {31, 12}, {9, 31}},  {{31, 4}, {2, 31}, {17, 1}},
    };
    for (const auto& points : triangles) {
        Fixture f(33, 33);
        f.canvas.polygon(points);
        EXPECT_EQ(fillOutlineFaults(f.surface), 0) << f.picture();
    }
}

TEST(Polygon, EdgeDirectionTables) {
    // The slanted edge runs down-right, up-right, down-left and up-left: in every direction the
    // fill ('o') meets the outline ('#') with no gap and no fill pixel beyond it.
    struct Case {
        const char* label;
        std::vector<Point> points;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"down-right",
         {{1, 1}, {8, 5}, {1, 5}},
         rows({"..........", ".#........", ".###......", ".#oo##....", ".#oooo##..", ".########.",
               ".........."})},
        {"up-right",
         {{8, 1}, {8, 5}, {1, 5}},
         rows({"..........", "........#.", "......###.", "....##oo#.", "..##oooo#.", ".########.",
               ".........."})},
        {"down-left",
         {{8, 1}, {1, 5}, {1, 1}},
         rows({"..........", ".########.", ".#oooo##..", ".#oo##....", ".###......", ".#........",
               ".........."})},
        {"up-left",
         {{1, 1}, {8, 1}, {8, 5}},
         rows({"..........", ".########.", "..##oooo#.", "....##oo#.", "......###.", "........#.",
               ".........."})},
    };
    for (const Case& c : cases) {
        Fixture f(10, 7);
        f.canvas.polygon(c.points);
        EXPECT_EQ(f.picture(), c.expected) << c.label;
    }
}

TEST(Polygon, FillModes) {
    // A five-pointed star: its centre is inside for winding, a hole for alternate.
    const std::vector<Point> star = {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}};
    for (FillMode mode : {FillMode::Alternate, FillMode::Winding}) {
        Fixture f(21, 21);
        // A null pen leaves only the fill, so the centre (10, 10) is grey only under winding,
        // while (10, 3) lies in the top point for both modes.
        f.canvas.selectPen({PenStyle::Null, 1, 0});
        f.canvas.setPolyFillMode(mode);
        f.canvas.polygon(star);
        EXPECT_EQ(f.surface.colorAt(10, 10), mode == FillMode::Winding ? 0x808080u : 0xFFFFFFu);
        EXPECT_EQ(f.surface.colorAt(10, 3), 0x808080u);  // a point of the star
    }
}

TEST(Polygon, DegenerateInputs) {
    Fixture f(5, 5);
    // Fewer than two points draw nothing; with two, the return line paints (4, 2), which the first
    // line leaves out.
    f.canvas.polygon({});
    f.canvas.polygon({{1, 1}});
    EXPECT_EQ(f.picture(), rows({".....", ".....", ".....", ".....", "....."}));
    f.canvas.polygon({{0, 2}, {4, 2}});  // two points: a line there and back
    EXPECT_EQ(f.picture(), rows({".....", ".....", "#####", ".....", "....."}));
}

TEST(Pen, DashedAndWide) {
    Fixture f(30, 9);
    f.canvas.setBkMode(BkMode::Transparent);
    f.canvas.selectPen({PenStyle::Dot, 1, 0});
    f.canvas.moveTo(0, 0);
    f.canvas.lineTo(12, 0);
    // A dotted pen paints three pixels, then skips three; with a transparent background the
    // skipped ones stay white.
    EXPECT_EQ(art(f.surface).substr(0, 12), "###...###...");
    f.canvas.selectPen({PenStyle::Solid, 5, 0});
    f.canvas.moveTo(5, 5);
    f.canvas.lineTo(20, 5);
    // A five-pixel pen paints rows 3..7 along the middle of the line.
    for (int y = 3; y <= 7; ++y) EXPECT_EQ(f.surface.colorAt(12, y), 0u) << y;
    EXPECT_EQ(f.surface.colorAt(12, 2), 0xFFFFFFu);
    EXPECT_EQ(f.surface.colorAt(12, 8), 0xFFFFFFu);
}

TEST(Rop2, XorPenTwiceRestores) {
    Fixture f(6, 3);
    // XOR with a white pen turns white to black, and a second pass turns it back, restoring the
    // surface.
    f.canvas.setRop2(Rop2Mode::XorPen);
    f.canvas.selectPen({PenStyle::Solid, 1, 0xFFFFFF});
    f.canvas.moveTo(0, 1);
    f.canvas.lineTo(6, 1);
    EXPECT_EQ(f.surface.colorAt(3, 1), 0u);
    f.canvas.moveTo(0, 1);
    f.canvas.lineTo(6, 1);
    EXPECT_EQ(f.surface.colorAt(3, 1), 0xFFFFFFu);
}

TEST(Clip, RegionsAndOrigin) {
    Fixture f(8, 4);
    // The clip removes columns 2 to 5, so the fill paints only columns 0, 1, 6 and 7; clipBox
    // still reports the full bounds, hole included, and a rect inside the hole is not visible.
    Region clip = Region(Rect{0, 0, 8, 4}).subtracted(Region(Rect{2, 0, 6, 4}));
    f.canvas.selectClipRegion(clip);
    f.canvas.fillRect({0, 1, 8, 3}, Brush::solid(0));
    EXPECT_EQ(f.picture(), rows({"........", "##....##", "##....##", "........"}));
    EXPECT_EQ(f.canvas.clipBox(), (Rect{0, 0, 8, 4}));
    EXPECT_FALSE(f.canvas.rectVisible({3, 0, 5, 4}));

    Fixture g(8, 4);
    g.canvas.setWindowOrigin({100, 50});  // logical (100, 50) is device (0, 0)
    // Logical (101, 51) to (103, 52) maps to device (1, 1) to (3, 2); clipBox answers in logical
    // units, so the whole surface reads {100, 50, 108, 54}.
    g.canvas.fillRect({101, 51, 103, 52}, Brush::solid(0));
    EXPECT_EQ(g.picture(), rows({"........", ".##.....", "........", "........"}));
    EXPECT_EQ(g.canvas.clipBox(), (Rect{100, 50, 108, 54}));
    g.canvas.save();
    g.canvas.intersectClipRect({100, 50, 101, 51});
    EXPECT_EQ(g.canvas.clipBox(), (Rect{100, 50, 101, 51}));
    // restore brings back the clip in force at save, undoing the intersection.
    g.canvas.restore();
    EXPECT_EQ(g.canvas.clipBox(), (Rect{100, 50, 108, 54}));
}

TEST(FocusRect, DotsAlternateAndUndoThemselves) {
    Fixture f(4, 3);
    f.canvas.drawFocusRect({0, 0, 4, 3});
    EXPECT_EQ(f.picture(), rows({"#.#.", "...#", "#.#."}));
    // Drawing the same rectangle again clears every dot, leaving the page white.
    f.canvas.drawFocusRect({0, 0, 4, 3});
    EXPECT_EQ(f.picture(), rows({"....", "....", "...."}));
}

}  // namespace
}  // namespace kvr::gfx
