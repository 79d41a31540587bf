#include "presentation/panorama.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kvr::presentation {
namespace {

// A photograph whose pixel (x, y) encodes its own position: x in the low 16 bits, y above.
gfx::Surface positions(int32_t w, int32_t h) {
    gfx::Surface s(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) s.set(x, y, static_cast<gfx::Pixel>(y << 16 | x));
    return s;
}

// Every pixel of the painted view is what the tables say at the current pan and tilt: the
// photograph's pixel, or grey above and below it.
void expectViewFollowsTables(const Panorama& p, const gfx::Surface& out, const char* label) {
    const int32_t w = out.width(), h = out.height();
    int mismatches = 0;
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) {
            const int64_t y = int64_t{p.rowSource(j, i)} + p.tilt();
            gfx::Pixel expected = Panorama::kOutside;
            if (y >= 0 && y < p.photoHeight()) {
                const int32_t x = (p.columnSource(j) + p.pan()) % p.photoWidth();
                expected = static_cast<gfx::Pixel>((p.photoHeight() - 1 - y) << 16 | x);
            }
            if (out.row(h - 1 - i)[j] != expected && ++mismatches <= 3)
                ADD_FAILURE() << label << ": pixel " << j << "," << i << " from the bottom";
        }
}

TEST(Panorama, VerticalOffsetCentresTallerPhotographs) {
    struct Case {
        const char* label;
        int32_t photoHeight, windowHeight, offset;
    } cases[] = {
        {"as high as the window", 100, 100, 0}, {"one row higher", 101, 100, 0},
        {"two rows higher", 102, 100, 1},       {"101 rows higher", 201, 100, 50},
        {"lower than the window", 40, 100, 0},
    };
    for (const Case& c : cases) {
        Panorama p;
        ASSERT_TRUE(p.load(positions(400, c.photoHeight), 80, c.windowHeight, 60, 0)) << c.label;
        EXPECT_EQ(p.verticalOffset(), c.offset) << c.label;
    }
}

TEST(Panorama, NoFieldOfViewIsAPlainCopyOfTheCentredRows) {
    Panorama p;
    ASSERT_TRUE(p.load(positions(200, 60), 50, 40, 0, 0));
    gfx::Surface out;
    p.paint(out);
    ASSERT_EQ(out.width(), 50);
    ASSERT_EQ(out.height(), 40);
    // Rows are counted from the bottom: the window's bottom row is the photograph's row
    // 60 - 1 - offset (offset 10).
    EXPECT_EQ(out.at(0, 39), gfx::Pixel(49 << 16 | 0));
    EXPECT_EQ(out.at(49, 0), gfx::Pixel(10 << 16 | 49));
    ASSERT_TRUE(p.turn(7, 0));
    p.paint(out);
    EXPECT_EQ(out.at(0, 39), gfx::Pixel(49 << 16 | 7));
}

TEST(Panorama, TurningWrapsThePanAndLimitsTheTilt) {
    Panorama p;
    ASSERT_TRUE(p.load(positions(100, 300), 80, 100, 60, 0));
    ASSERT_GT(p.tiltLimit(), 0);
    EXPECT_FALSE(p.turn(0, 0));
    ASSERT_TRUE(p.turn(30, 0));
    EXPECT_EQ(p.pan(), 30);
    p.turn(30, 0);
    p.turn(30, 0);
    EXPECT_EQ(p.pan(), 90);
    p.turn(30, 0);  // 120 reaches the width: the pan starts over at 0, not at 20
    EXPECT_EQ(p.pan(), 0);
    p.turn(-1, 0);
    EXPECT_EQ(p.pan(), 99);
    for (int i = 0; i < 100; ++i) p.turn(0, 25);
    EXPECT_EQ(p.tilt(), p.tiltLimit());
    for (int i = 0; i < 100; ++i) p.turn(0, -25);
    EXPECT_EQ(p.tilt(), -p.tiltLimit());
}

TEST(Panorama, PhotographNoTallerThanTheWindowCannotTilt) {
    Panorama p;
    ASSERT_TRUE(p.load(positions(400, 100), 80, 100, 60, 0));
    EXPECT_EQ(p.tiltLimit(), 0);
    p.turn(0, 40);
    EXPECT_EQ(p.tilt(), 0);
}

// Every set of loops this processor runs (plain, 8 and 16 pixels at a time) paints what the
// tables say: groups cut by the pan's wrap or a strong warp, rows partly above or below the
// photograph, widths that leave a partial group, and reads at the photograph's last pixels.
TEST(Panorama, ExtremePhotographsAndAnglesStayInside) {
    struct Case {
        const char* label;
        int32_t pw, ph, w, h, fov, amplitude;
    } cases[] = {
        {"one pixel", 1, 1, 64, 48, 60, 0},
        {"very wide and flat", 60000, 100, 640, 480, 90, 0},
        {"narrower than the window with a wide warp", 20, 200, 300, 100, 120, 500},
        {"negative warp", 300, 200, 100, 100, 60, -400},
        {"half a turn", 300, 200, 100, 100, 180, 0},
        {"more than a turn", 300, 200, 100, 100, 1000, 0},
        {"ordinary", 1280, 300, 320, 240, 60, 0},
        {"taller than wide", 200, 900, 160, 120, 90, 30},
        {"tall enough to tilt, odd width", 1000, 700, 203, 150, 75, 0},
        {"narrower than a vector", 40, 60, 7, 30, 60, 0},
    };
    for (const PanoramaPainter& painter : availablePanoramaPainters()) {
        for (const Case& c : cases) {
            const std::string label = std::string(c.label) + " (" + painter.name + ")";
            Panorama p;
            ASSERT_TRUE(p.load(positions(c.pw, c.ph), c.w, c.h, c.fov, c.amplitude)) << label;
            p.usePainter(painter);
            for (int32_t j = 0; j < c.w; ++j) {
                ASSERT_GE(p.columnSource(j), 0) << label;
                ASSERT_LT(p.columnSource(j), c.pw) << label;
            }
            p.turn(c.pw - 1, 3);
            gfx::Surface out;
            p.paint(out);  // every read lands in the photograph or paints grey
            EXPECT_EQ(out.width(), c.w) << label;
            expectViewFollowsTables(p, out, label.c_str());
            // Turned past the wrap, tilted to either limit and beyond, and back to the middle.
            for (const auto& [dx, dy] :
                 {std::pair{7, 1 << 20}, std::pair{-3, -(1 << 21)}, std::pair{c.pw / 3, 1 << 20},
                  std::pair{c.pw / 2, -p.tiltLimit()}}) {
                p.turn(dx, dy);
                p.paint(out);
                expectViewFollowsTables(p, out, label.c_str());
            }
        }
    }
}

TEST(Panorama, EmptyInputIsRefused) {
    Panorama p;
    EXPECT_FALSE(p.load(gfx::Surface{}, 10, 10, 60, 0));
    EXPECT_FALSE(p.load(positions(10, 10), 0, 10, 60, 0));
    EXPECT_FALSE(p.loaded());
    gfx::Surface out;
    p.paint(out);
    EXPECT_FALSE(out.valid());
}

}  // namespace
}  // namespace kvr::presentation
