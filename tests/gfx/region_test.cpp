/*
 * Checks Region: construction from rectangles and polygons, the set operations, equality, point
 * and rectangle queries, and offset. Results are compared as rect lists, so they pin down the
 * canonical form: rectangles half-open on the right and bottom, grouped into horizontal bands
 * ordered top to bottom, then left to right.
 */
#include "gfx/region.h"

#include <gtest/gtest.h>

namespace kvr::gfx {
namespace {

TEST(Region, EmptyRectanglesMakeEmptyRegions) {
    // A zero width, or a left beyond its right as in {5, 5, 2, 8}, gives an empty region rather
    // than a flipped one.
    EXPECT_TRUE(Region(Rect{0, 0, 0, 10}).empty());
    EXPECT_TRUE(Region(Rect{5, 5, 2, 8}).empty());
    EXPECT_EQ(Region(Rect{0, 0, 1, 1}).rects().size(), 1u);
}

// The op letter picks the Region method in the switch below; any letter other than u, i or s means
// xor.
struct OpCase {
    const char* label;
    std::vector<Rect> a, b;
    char op;  // u, i, s, x
    std::vector<Rect> expected;
};

// Touching or stacked rectangles with equal spans merge into one. Two overlapping squares give
// three bands: y 0 to 5 spans x 0 to 10, y 5 to 10 spans x 0 to 15, y 10 to 15 spans x 5 to 15.
// The last case intersects the full int32 range with a unit square.
TEST(Region, SetOperationsGiveCanonicalBands) {
    const std::vector<OpCase> cases = {
        {"union of overlapping",
         {{0, 0, 10, 10}},
         {{5, 5, 15, 15}},
         'u',
         {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {"union of touching merges", {{0, 0, 10, 10}}, {{10, 0, 20, 10}}, 'u', {{0, 0, 20, 10}}},
        {"union of stacked merges", {{0, 0, 10, 5}}, {{0, 5, 10, 10}}, 'u', {{0, 0, 10, 10}}},
        {"intersection", {{0, 0, 10, 10}}, {{5, 5, 15, 15}}, 'i', {{5, 5, 10, 10}}},
        {"disjoint intersection", {{0, 0, 10, 10}}, {{20, 20, 30, 30}}, 'i', {}},
        {"hole",
         {{0, 0, 10, 10}},
         {{3, 3, 7, 7}},
         's',
         {{0, 0, 10, 3}, {0, 3, 3, 7}, {7, 3, 10, 7}, {0, 7, 10, 10}}},
        {"subtract everything", {{0, 0, 10, 10}}, {{-5, -5, 20, 20}}, 's', {}},
        {"xor", {{0, 0, 10, 10}}, {{5, 0, 15, 10}}, 'x', {{0, 0, 5, 10}, {10, 0, 15, 10}}},
        {"extreme coordinates",
         {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
         {{0, 0, 1, 1}},
         'i',
         {{0, 0, 1, 1}}},
    };
    for (const auto& c : cases) {
        const Region a = Region::fromRects(c.a), b = Region::fromRects(c.b);
        Region r;
        switch (c.op) {
        case 'u': r = a.united(b); break;
        case 'i': r = a.intersected(b); break;
        case 's': r = a.subtracted(b); break;
        default: r = a.xored(b); break;
        }
        EXPECT_EQ(r.rects(), c.expected) << c.label;
    }
}

// Both hold x 5 to 10 over y 0 to 10; b's stacked pieces merge into one band, so the regions
// compare equal.
TEST(Region, EqualPixelSetsCompareEqualWhateverTheirHistory) {
    const Region a = Region(Rect{0, 0, 10, 10}).subtracted(Region(Rect{0, 0, 5, 10}));
    const Region b = Region::fromRects({{5, 0, 10, 4}, {5, 4, 10, 10}});
    EXPECT_EQ(a, b);
}

// A 10×10 square with a 4×4 hole: (5, 5) is in the hole, (10, 0) lies on the excluded right edge,
// and {4, 4, 6, 6} is wholly inside the hole.
TEST(Region, ContainsAndIntersects) {
    const Region r = Region(Rect{0, 0, 10, 10}).subtracted(Region(Rect{3, 3, 7, 7}));
    EXPECT_TRUE(r.contains(0, 0));
    EXPECT_FALSE(r.contains(5, 5));
    EXPECT_FALSE(r.contains(10, 0));
    EXPECT_TRUE(r.intersects({6, 6, 8, 8}));
    EXPECT_FALSE(r.intersects({4, 4, 6, 6}));
    EXPECT_EQ(r.bounds(), (Rect{0, 0, 10, 10}));
}

TEST(Region, PolygonRegionCoversThePointsInside) {
    // Right triangle (0,0), (4,0), (0,4): pixels (x, y) with x + y < 4. Points on the left and
    // top edges are inside, those on the right-hand edge outside, as with GDI's fill convention.
    const Point tri[] = {{0, 0}, {4, 0}, {0, 4}};
    const Region r = Region::fromPolygon(tri, 3, FillMode::Alternate, {-100, -100, 100, 100});
    // Row y spans x 0 to 4 - y, so each row is its own band.
    EXPECT_EQ(r.rects(),
              (std::vector<Rect>{{0, 0, 4, 1}, {0, 1, 3, 2}, {0, 2, 2, 3}, {0, 3, 1, 4}}));
}

TEST(Region, PolygonFillModesDifferOnOverlaps) {
    // A square traced twice: alternate leaves it empty, winding fills it.
    const Point twice[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const Rect lim{-10, -10, 10, 10};
    // Every inner point is enclosed twice, an even count, so alternate fills nothing.
    EXPECT_TRUE(Region::fromPolygon(twice, 8, FillMode::Alternate, lim).empty());
    EXPECT_EQ(Region::fromPolygon(twice, 8, FillMode::Winding, lim).rects(),
              (std::vector<Rect>{{0, 0, 4, 4}}));
}

TEST(Region, HugePolygonStaysWithinTheLimit) {
    const Point big[] = {{-2000000000, -2000000000},
                         {2000000000, -2000000000},
                         {2000000000, 2000000000},
                         {-2000000000, 2000000000}};
    const Region r = Region::fromPolygon(big, 4, FillMode::Winding, {0, 0, 50, 40});
    EXPECT_EQ(r.rects(), (std::vector<Rect>{{0, 0, 50, 40}}));
}

TEST(Region, OffsetSaturatesInsteadOfWrapping) {
    Region r(Rect{0, 0, 10, 10});
    // Shifting x by INT32_MAX would overflow; each rect must still keep left ≤ right.
    r.offset(INT32_MAX, 0);
    for (const Rect& q : r.rects()) EXPECT_LE(q.left, q.right);
}

}  // namespace
}  // namespace kvr::gfx
