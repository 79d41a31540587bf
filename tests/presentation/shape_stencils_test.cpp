// A shape painted from its stencil leaves exactly the pixels its primitives leave, whatever
// the clip and wherever the box lies.
#include "presentation/shape_stencils.h"

#include <gtest/gtest.h>

#include <string>

#include "gfx/canvas.h"
#include "gfx/region.h"
#include "gfx/surface.h"
#include "presentation/painters.h"

using namespace kvr;
using namespace kvr::presentation;

namespace {

// Both surfaces in every case have this size, and firstDifference scans exactly this area.
constexpr int kWidth = 160, kHeight = 120;

// A background that differs from pixel to pixel, so a pixel written where it should not be
// (or left out) shows.
gfx::Surface background() {
    gfx::Surface s(kWidth, kHeight);
    // The & 0xFFFFFF keeps the low 24 bits. Both surfaces of a case are filled by this same
    // function, so they start out identical.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            s.row(y)[x] = static_cast<gfx::Pixel>((x * 2654435761u) ^ (y * 40503u)) & 0xFFFFFF;
    return s;
}

// Scans row by row and returns the first mismatch as "(x, y)", or an empty string when every pixel
// matches. The tests compare the result with "", so a failure prints the position.
std::string firstDifference(const gfx::Surface& a, const gfx::Surface& b) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (a.row(y)[x] != b.row(y)[x])
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return {};
}

}  // namespace

TEST(ShapeStencils, RaisedEllipsesPaintAsTheirPrimitives) {
    // The array is sized by ShapeStencils::kColours, and the same array goes to both the direct
    // drawing and the stencil's paint.
    const gfx::ColorRef colours[ShapeStencils::kColours] = {0xFFFFFF, 0xE0E0E0, 0x204080, 0x404040,
                                                            0x808080};
    // The boxes cover an ordinary box, a 1×1 box, a 2×3 box, one reaching past the top-left
    // corner, one running past the bottom-right to 190,140 on the 160×120 surface, a thin 3×80
    // column, and one exactly the surface's size.
    const gfx::Rect boxes[] = {{10, 10, 70, 50},  {3, 4, 4, 5},        {20, 30, 22, 33},
                               {-15, -9, 41, 37}, {100, 60, 190, 140}, {50, 20, 53, 100},
                               {0, 0, 160, 120}};
    gfx::Region stripes;
    // Bands three rows high every seven rows: 0–2, 7–9, and so on up to the band starting at 119,
    // which runs past the surface's last row.
    for (int y = 0; y < kHeight; y += 7)
        stripes = stripes.united(gfx::Region({0, y, kWidth, y + 3}));
    struct Clip {
        const char* label;
        std::optional<gfx::Region> region;
    };
    // Each box is tried unclipped, with one rectangle cutting through several boxes, and with the
    // stripes, so the stencil must keep to a clip that splits the shape.
    const Clip clips[] = {{"whole surface", std::nullopt},
                          {"rectangle", gfx::Region({25, 18, 96, 71})},
                          {"stripes", stripes}};
    // One ShapeStencils serves all 21 cases, so each box size is requested three times, once per
    // clip.
    ShapeStencils stencils;
    for (const gfx::Rect& box : boxes)
        for (const Clip& clip : clips) {
            SCOPED_TRACE(std::to_string(box.left) + "," + std::to_string(box.top) + " " +
                         std::to_string(box.right) + "," + std::to_string(box.bottom) + ", " +
                         clip.label);
            gfx::Surface direct = background(), painted = background();
            gfx::Canvas a(direct), b(painted);
            a.selectClipRegion(clip.region);
            b.selectClipRegion(clip.region);
            drawRaisedEllipse(a, box, colours);
            // The request carries only shape id 1 and the box's size; the position goes to paint,
            // so one stencil serves every box of that size.
            const ShapeStencil* stencil =
                stencils.get(1, box.right - box.left, box.bottom - box.top, drawRaisedEllipse);
            ASSERT_NE(stencil, nullptr);
            stencil->paint(b, box.left, box.top, colours);
            EXPECT_EQ(firstDifference(direct, painted), "");
        }
}

TEST(ShapeStencils, OnlyBoxesOfAKeptSize) {
    ShapeStencils stencils;
    auto draw = [](gfx::Canvas& c, const gfx::Rect& box, const gfx::ColorRef* colours) {
        drawRaisedEllipse(c, box, colours);
    };
    // A zero width, a negative height and a side of kMaxSide + 1 each give nullptr.
    EXPECT_EQ(stencils.get(1, 0, 10, draw), nullptr);
    EXPECT_EQ(stencils.get(1, 10, -1, draw), nullptr);
    EXPECT_EQ(stencils.get(1, ShapeStencils::kMaxSide + 1, 10, draw), nullptr);
    const ShapeStencil* kept = stencils.get(1, 30, 20, draw);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(stencils.get(1, 30, 20, draw), kept);  // drawn once
    EXPECT_NE(stencils.get(2, 30, 20, draw), kept);  // another shape of the same size
}
