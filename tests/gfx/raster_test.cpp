/*
 * Checks raster::linePixels and raster::ellipseRow. line() gathers the pixels linePixels reports,
 * ignoring the callback's third argument, with a default clip wide enough that small lines are
 * never cut. The tests pin down that the end pixel is left out, how ties are broken, that clipping
 * and huge coordinates keep the unclipped line's pixels, and that ellipse rows are symmetric.
 */
#include "gfx/raster.h"

#include <gtest/gtest.h>

#include <set>

namespace kvr::gfx {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

Pixels line(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
            Rect clip = {-1000, -1000, 1000, 1000}) {
    Pixels out;
    raster::linePixels(x0, y0, x1, y1, clip, [&](std::int32_t x, std::int32_t y, std::int64_t) {
        out.emplace_back(x, y);
    });
    return out;
}

TEST(Line, LeavesOutTheLastPixel) {
    EXPECT_EQ(line(1, 1, 5, 1), (Pixels{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(line(2, 3, 2, 0), (Pixels{{2, 3}, {2, 2}, {2, 1}}));
    EXPECT_TRUE(line(4, 4, 4, 4).empty());
    EXPECT_EQ(line(0, 0, 1, 1), (Pixels{{0, 0}}));
}

TEST(Line, TiesFollowTheOctantRule) {
    // Half-way ties: down-right rounds towards the start's row, the reverse direction takes the
    // other pixel, so both directions cover the same inner pixels.
    EXPECT_EQ(line(0, 0, 4, 2), (Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    EXPECT_EQ(line(4, 2, 0, 0), (Pixels{{4, 2}, {3, 1}, {2, 1}, {1, 0}}));
}

// The ends cover all eight octants, both diagonals and both axes; with the end pixel left out, a
// line yields as many pixels as its longer axis, e.g. 7 for (7, 3).
TEST(Line, AllOctantsStepOncePerMajorPixel) {
    const std::pair<int, int> ends[] = {{7, 3},  {3, 7},  {-3, 7}, {-7, 3}, {-7, -3}, {-3, -7},
                                        {3, -7}, {7, -3}, {5, 5},  {-5, 5}, {0, 6},   {-6, 0}};
    for (const auto& [ex, ey] : ends) {
        const Pixels fwd = line(0, 0, ex, ey);
        const int major = std::max(std::abs(ex), std::abs(ey));
        ASSERT_EQ(static_cast<int>(fwd.size()), major) << ex << "," << ey;
        EXPECT_EQ(fwd.front(), (std::pair<int, int>{0, 0}));
        for (std::size_t i = 1; i < fwd.size(); ++i) {  // 8-connected, no doubled pixel
            EXPECT_LE(std::abs(fwd[i].first - fwd[i - 1].first), 1);
            EXPECT_LE(std::abs(fwd[i].second - fwd[i - 1].second), 1);
            EXPECT_NE(fwd[i], fwd[i - 1]);
        }
        // Reversed, the inner pixels are the same.
        const Pixels back = line(ex, ey, 0, 0);
        // Dropping each run's first pixel removes both starts; since each direction already omits
        // its end, what remains is the inner pixels of each.
        std::set<std::pair<int, int>> a(fwd.begin() + 1, fwd.end()),
            b(back.begin() + 1, back.end());
        EXPECT_EQ(a, b) << ex << "," << ey;
    }
}

// Clipping to [2, 9) × [1, 5) must give exactly the unclipped line's pixels in that box, so the
// clip does not shift where steps fall.
TEST(Line, ClippingKeepsThePixelsOfTheWholeLine) {
    const Pixels whole = line(-3, -1, 17, 6);
    Pixels inside;
    for (const auto& p : whole)
        if (p.first >= 2 && p.first < 9 && p.second >= 1 && p.second < 5) inside.push_back(p);
    EXPECT_EQ(line(-3, -1, 17, 6, {2, 1, 9, 5}), inside);
}

// The 45° line from (-2e9, -2e9) crosses the 10×10 box as (0, 0) to (9, 9); the nearly level line
// at y 50 to 51 never enters it.
TEST(Line, EnormousCoordinatesCostOnlyTheClipBox) {
    const Pixels diag = line(-2000000000, -2000000000, 2000000000, 2000000000, {0, 0, 10, 10});
    ASSERT_EQ(diag.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(diag[i], (std::pair<int, int>{i, i}));
    EXPECT_EQ(line(5, -2000000000, 5, 2000000000, {0, 0, 10, 10}).size(), 10u);
    EXPECT_TRUE(line(-2000000000, 50, 2000000000, 51, {0, 0, 10, 10}).empty());
}

TEST(Ellipse, RowsAreSymmetricForEvenAndOddSizes) {
    for (int w = 1; w <= 12; ++w)
        for (int h = 1; h <= 12; ++h)
            for (int y = 0; y < h; ++y) {
                // first + second == w - 1 means each row's span is centred in the width, and row y
                // must match its mirror row h - 1 - y.
                const auto r = raster::ellipseRow(w, h, y), m = raster::ellipseRow(w, h, h - 1 - y);
                ASSERT_TRUE(r.has_value()) << w << "x" << h << " row " << y;
                EXPECT_EQ(r->first + r->second, w - 1);
                EXPECT_EQ(*r, *m);
            }
}

}  // namespace
}  // namespace kvr::gfx
