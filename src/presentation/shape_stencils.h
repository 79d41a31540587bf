// Shapes drawn in several colours by many overlapping primitives (the raised and sunken
// ellipses), kept between repaints as what they leave behind: per row, runs of one colour
// index. Painting a stencil writes each pixel once with its final colour, which is what the
// primitives leave when the raster operation is a plain copy.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "gfx/canvas.h"

namespace kvr::presentation {

struct ShapeStencil {
    struct Run {
        int32_t x0, x1;  // [x0, x1) from the box's left
        uint8_t colour;  // index into the colours the shape is painted with
    };
    int32_t width = 0, height = 0;
    std::vector<Run> runs;
    std::vector<uint32_t> rowStart;  // runs of row y: [rowStart[y], rowStart[y + 1])

    // Paints the stencil with its top-left at device (x, y), through the canvas's clip.
    void paint(gfx::Canvas& canvas, int64_t x, int64_t y, const gfx::ColorRef* colours) const;
};

class ShapeStencils {
public:
    // Draws a shape of up to kColours colours into `box` (its colours given by index).
    using Draw = std::function<void(gfx::Canvas&, const gfx::Rect& box, const gfx::ColorRef*)>;
    static constexpr int kColours = 8;
    // The largest box kept as a stencil.
    static constexpr int32_t kMaxSide = 1024;

    // The stencil of shape `kind` in a width x height box, drawn once by `draw` on a surface of
    // its own; null when the box is empty or larger than kMaxSide.
    const ShapeStencil* get(int kind, int32_t width, int32_t height, const Draw& draw);
    void clear() { kept_.clear(); }

private:
    struct Kept {
        int kind;
        ShapeStencil stencil;
    };
    std::vector<Kept> kept_;  // the last few shapes
    size_t next_ = 0;
};

}  // namespace kvr::presentation
