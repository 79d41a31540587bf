// The arithmetic of picture transforms: angles, turning a box about an origin, the geometry that
// keeps the origin on the same point of the page, the rotation resampler with its soft-edged
// mask, and the outline transform. Pure functions over pictures and numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "document/project.h"
#include "gfx/geometry.h"

namespace kvr::presentation {

// The transform state of one object while playing (not stored in the document).
struct TransformState {
    bool initialised = false;
    int32_t originX = 0, originY = 0;  // in pixels of the base picture
    double angle = 0;                  // degrees in [0, 360)
    int32_t width = 0, height = 0;     // the current size before turning
};

// An angle brought into [0, 360) keeping its fraction; not a number (or infinite): 0.
double normaliseAngle(double degrees);

struct SinCos {
    double sine = 0, cosine = 1;
};
// Sine and cosine of a normalised angle, exact at the quarter turns.
SinCos angleSinCos(double degrees);

struct RealBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// The bounding box of the four corners of `box` turned by `degrees` (about the half-pixel
// offset the player uses); unchanged for 0.
RealBox turnBox(const RealBox& box, double degrees);
// (⌊x0⌋, ⌊y0⌋, ⌈x1⌉, ⌈y1⌉), clamped to the coordinate range.
gfx::Rect integerBox(const RealBox& box);

// The result of placing a picture of size w × h at angle a so that the origin stays put.
struct TransformGeometry {
    gfx::Rect box;               // the new object rectangle (the turned picture's bounding box)
    gfx::Point originInPicture;  // the origin inside the new unturned picture
    gfx::Point originInBox;      // the origin inside `box`
};
struct TransformInput {
    gfx::Size base;     // base picture size
    gfx::Point origin;  // origin in base pixels
    gfx::Size current;  // current size
    double angle = 0;   // current angle
    gfx::Rect rect;     // the object's rectangle now
};
// Nothing without a base size, for a size of 0 or less, or an empty box.
std::optional<TransformGeometry> transformGeometry(const TransformInput& in, int32_t width,
                                                   int32_t height, double angle);

// Turns `source` (and its optional mask) into a `width` × `height` picture and mask by the
// rotation resampler: destination pixel (x, y) samples the source at
// (sx0 + u·c + v·s, sy0 − u·s + v·c), u = x − dx0, v = y − dy0, bilinearly over the neighbours
// inside the source; the mask carries the coverage, so the edges come out soft. Nothing when
// a picture of that size cannot be made.
struct TurnedPicture {
    document::Picture picture, mask;
};
std::optional<TurnedPicture> rotatePicture(const document::Picture& source,
                                           const document::Picture* sourceMask,
                                           gfx::Point sourceOrigin, int32_t width, int32_t height,
                                           gfx::Point destinationOrigin, double degrees);

// The outline for the new size: every point of `path` (which refers to pathWidth × pathHeight)
// scaled to w × h, moved so the origin is at (0, 0), turned and moved to the origin inside the
// box.
std::vector<document::Point> transformOutline(const std::vector<document::Point>& path,
                                              gfx::Size pathSize, gfx::Size size,
                                              gfx::Point originInPicture, gfx::Point originInBox,
                                              double degrees);

// Sets every mask byte outside the polygon `outline` (in box coordinates) to 0; without a mask
// (an empty `mask`) the polygon picture itself (white inside) becomes the mask. False when the
// picture cannot be made.
bool clipMaskToOutline(document::Picture& mask, gfx::Size box,
                       const std::vector<document::Point>& outline);

}  // namespace kvr::presentation
