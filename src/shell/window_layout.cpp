/*
 * Pure calculations behind the main window's layout, with no window-system calls.
 * decideDisplayMode chooses between switching the mode and clearing the setting. placeWindow picks
 * a remembered or centred position. maskRegion and polygonRegion both turn a gfx::Region into one
 * rectangle per row run through rowsOf. paintBackdrop renders a screen-sized pixel buffer from a
 * fill colour and an optional RGB picture.
 */
#include "shell/window_layout.h"

#include <algorithm>

#include "gfx/canvas.h"
#include "gfx/picture.h"
#include "gfx/raster.h"
#include "gfx/region.h"
#include "image/picture.h"

namespace kvr::shell {

Size displayModeSize(int index) {
    switch (index) {
    case 1: return {800, 600};
    case 2: return {960, 720};
    case 3: return {1024, 768};
    default: return {640, 480};
    }
}

DisplayModeDecision decideDisplayMode(int change, bool force, int index, Size screen) {
    DisplayModeDecision d;
    // A zero `change` returns the defaults: no switch, no clear, and an empty target.
    if (!change) return d;
    d.target = displayModeSize(index);
    // Only widths are compared. With index 2 (960x720), a 960-wide screen clears the setting, a
    // 1920-wide one switches, and an 800-wide one switches only when `force` is set.
    if (screen.width == d.target.width) {
        d.clearSetting = true;
    } else if (force || screen.width >= d.target.width) {
        d.switchMode = true;
    } else {
        d.clearSetting = true;
    }
    return d;
}

Placement placeWindow(Size screen, Size window, std::optional<Point> remembered) {
    Placement p;
    // A 640x480 window on a 1024x768 screen centres at (192,144).
    Point centred{(screen.width - window.width) / 2, (screen.height - window.height) / 2};
    // The remembered position is used only when both coordinates are non-negative, so the default
    // of -1 falls back to centring.
    if (remembered && remembered->x >= 0 && remembered->y >= 0) {
        p.position = *remembered;
    } else {
        p.position = centred;
    }
    // (0,0) from either source is marked deferred, so the window is moved once it is shown.
    if (p.position.x == 0 && p.position.y == 0) p.deferred = true;
    return p;
}

namespace {

// The region as one rectangle per row and run, rows top to bottom, runs left to right.
ShapeRegion rowsOf(const gfx::Region& region) {
    ShapeRegion out;
    const gfx::Rect bounds = region.bounds();
    for (int y = bounds.top; y < bounds.bottom; ++y)
        region.forEachSpan(y, bounds.left, bounds.right, [&](int x0, int x1) {
            out.push_back(platform::Rect{x0, y, x1, y + 1});
        });
    return out;
}

}  // namespace

ShapeRegion maskRegion(int width, int height, const std::vector<uint8_t>& bytes) {
    // Bytes at 250 and above fall outside the region.
    return rowsOf(gfx::Region::fromMask(bytes.data(), bytes.size(), width, height, 250));
}

ShapeRegion polygonRegion(const std::vector<Point>& points, Size limit) {
    if (points.empty() || limit.width <= 0 || limit.height <= 0) return {};
    const gfx::Rect clip{0, 0, limit.width, limit.height};
    std::vector<gfx::Point> corners;
    corners.reserve(points.size());
    for (const Point& p : points) corners.push_back({p.x, p.y});
    // Interior: pixel centres inside by the even-odd rule.
    gfx::Region shape =
        gfx::Region::fromPolygon(corners.data(), corners.size(), gfx::FillMode::Alternate, clip);
    // Outline: every edge stepped in unit steps from one corner to the next, one row of pixels
    // at a time. Edges far outside the window only add pixels that are clipped away.
    const int64_t maxSteps = 4 * (int64_t{limit.width} + limit.height) + 4;
    std::vector<gfx::Rect> outline;
    for (size_t i = 0; i < corners.size(); ++i) {
        const gfx::Point& a = corners[i];
        const gfx::Point& b = corners[(i + 1) % corners.size()];
        gfx::raster::steppedLinePixels(
            a.x, a.y, b.x, b.y, maxSteps, clip, [&](int32_t x, int32_t y, int64_t) {
                // A pixel directly right of the last rectangle on the same row widens that
                // rectangle instead of adding a new one.
                if (!outline.empty() && outline.back().top == y && outline.back().right == x)
                    ++outline.back().right;
                else
                    outline.push_back({x, y, x + 1, y + 1});
            });
    }
    // The even-odd interior alone can miss edge pixels whose centres lie outside, so the union
    // with the outline adds them.
    return rowsOf(shape.united(gfx::Region::fromRects(outline)));
}

std::vector<uint32_t> paintBackdrop(Size screen, uint32_t colour, int mode,
                                    const BackdropPicture& picture) {
    // Negative dimensions count as zero, so the pixel count never wraps, and a zero count returns
    // an empty buffer.
    const size_t count = static_cast<size_t>(std::max(screen.width, 0)) *
                         static_cast<size_t>(std::max(screen.height, 0));
    // Stretch mode covers the whole screen, so its fill is black instead of the converted colour.
    const uint32_t fill = mode == 2 ? 0 : colourToPixel(colour);
    if (count == 0) return {};
    gfx::Surface surface(screen.width, screen.height, fill);
    // If the surface cannot be made, the result is a flat fill of the right size.
    if (!surface.valid()) return std::vector<uint32_t>(count, fill);
    image::Picture tile;
    if (picture.rgb && picture.width > 0 && picture.height > 0) {
        tile = image::Picture::create(picture.width, picture.height);
        // Copies as many bytes as the new tile holds, which relies on `rgb` holding width*height*3
        // bytes.
        if (!tile.empty()) std::copy_n(picture.rgb, tile.rgb.size(), tile.rgb.begin());
    }
    if (!tile.empty()) {
        gfx::Canvas canvas(surface);
        if (mode == 2) {
            gfx::drawRgbResized(canvas, tile, 0, 0, screen.width, screen.height);
        } else if (mode == 1) {
            // Tiles step by the picture's size from the top-left corner; partial tiles at the
            // right and bottom edges are left to drawRgb.
            for (int y = 0; y < screen.height; y += tile.height)
                for (int x = 0; x < screen.width; x += tile.width) gfx::drawRgb(canvas, tile, x, y);
        } else {
            gfx::drawRgb(canvas, tile, 0, 0);
        }
    }
    // Exactly `count` pixels are copied out of the surface.
    return std::vector<uint32_t>(surface.data(), surface.data() + count);
}

}  // namespace kvr::shell
