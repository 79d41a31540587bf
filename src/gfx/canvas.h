// The canvas: a device context over a 32-bit Surface that draws the way the Windows drawing
// interface does (pens, brushes, shapes, regions, blits, frame controls and text).
//
// Coordinates passed to drawing calls are logical: device = logical - window origin. Clip
// regions are in device coordinates (as SelectClipRgn's are). Everything is clipped to the
// clip region and the surface before any per-pixel work, and all geometry runs in 64 bits,
// so any 32-bit coordinate is safe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "gfx/font.h"
#include "gfx/gdi_types.h"
#include "gfx/geometry.h"
#include "gfx/region.h"
#include "gfx/surface.h"

namespace kvr::gfx {

class Canvas {
public:
    // Draws into `target`, which must outlive the canvas.
    explicit Canvas(Surface& target, SystemColors colors = {}, SystemMetrics metrics = {});

    Surface& surface() { return *target_; }
    const Surface& surface() const { return *target_; }
    const SystemColors& systemColors() const { return colors_; }
    const SystemMetrics& systemMetrics() const { return sysMetrics_; }

    // --- State (SaveDC / RestoreDC keep all of it) ---------------------------------------------
    void save();
    // Restores the last saved state; does nothing when none is saved.
    void restore();

    void setWindowOrigin(Point origin) { state_.origin = origin; }
    Point windowOrigin() const { return state_.origin; }
    void selectPen(const Pen& pen) { state_.pen = pen; }
    const Pen& pen() const { return state_.pen; }
    void selectBrush(const Brush& brush) { state_.brush = brush; }
    const Brush& brush() const { return state_.brush; }
    // The font for text calls; with none selected, text calls draw nothing and measure 0.
    void selectFont(std::shared_ptr<const Font> font) { state_.font = std::move(font); }
    const std::shared_ptr<const Font>& font() const { return state_.font; }
    void setTextColor(ColorRef c) { state_.textColor = c; }
    ColorRef textColor() const { return state_.textColor; }
    void setBkColor(ColorRef c) { state_.bkColor = c; }
    ColorRef bkColor() const { return state_.bkColor; }
    void setBkMode(BkMode m) { state_.bkMode = m; }
    BkMode bkMode() const { return state_.bkMode; }
    void setTextAlign(unsigned flags) { state_.textAlign = flags; }
    unsigned textAlign() const { return state_.textAlign; }
    void setRop2(Rop2Mode m) { state_.rop2 = m; }
    Rop2Mode rop2() const { return state_.rop2; }
    void setPolyFillMode(FillMode m) { state_.fillMode = m; }
    FillMode polyFillMode() const { return state_.fillMode; }
    Point currentPosition() const { return state_.position; }

    // --- Clipping ------------------------------------------------------------------------------
    // Replaces the clip region (device coordinates); nullopt removes clipping.
    void selectClipRegion(std::optional<Region> deviceRegion);
    // Logical rectangle intersected with / removed from the clip.
    void intersectClipRect(const Rect& logical);
    void excludeClipRect(const Rect& logical);
    // The clip region in device coordinates, already limited to the surface.
    const Region& effectiveClip() const { return clip_; }
    // Bounding box of the visible area, logical coordinates (GetClipBox).
    Rect clipBox() const;
    // True when some pixel of the logical rectangle is visible (RectVisible).
    bool rectVisible(const Rect& logical) const;

    // --- Pixels and fills ----------------------------------------------------------------------
    void setPixel(std::int32_t x, std::int32_t y, ColorRef c);
    // Colour at a logical point; 0xFFFFFFFF (CLR_INVALID) outside the surface or clip.
    ColorRef getPixel(std::int32_t x, std::int32_t y) const;
    // Fills left..right-1, top..bottom-1 with the brush; nothing when right <= left or
    // bottom <= top (no normalising, as FillRect).
    void fillRect(const Rect& r, const Brush& brush);
    // One-pixel frame inside the rectangle, with the brush (FrameRect).
    void frameRect(const Rect& r, const Brush& brush);
    // Inverts the colours of the rectangle (InvertRect).
    void invertRect(const Rect& r);
    void fillRegion(const Region& logical, const Brush& brush);
    void frameRegion(const Region& logical, const Brush& brush, std::int32_t w, std::int32_t h);

    // --- Lines and shapes (current pen and brush) ----------------------------------------------
    void moveTo(std::int32_t x, std::int32_t y);
    // Line from the current position to (x, y), leaving out the last pixel; moves the position.
    void lineTo(std::int32_t x, std::int32_t y);
    // Connected lines through the points (each segment leaves out its last pixel).
    void polyline(const std::vector<Point>& points);
    // Outline with the pen inside left..right-1, top..bottom-1 and interior with the brush.
    // The corners are normalised first; a zero-width or zero-height rectangle draws nothing.
    void rectangle(const Rect& r);
    // Ellipse inscribed in the rectangle (same conventions as rectangle).
    void ellipse(const Rect& r);
    // Closed polygon: interior by the poly-fill mode, then the outline through every point.
    void polygon(const std::vector<Point>& points);
    // The dotted focus frame: every other pixel of the one-pixel frame is XORed with the
    // background colour, the others with the text colour (white and black by default).
    void drawFocusRect(const Rect& r);

    // --- Frame controls and edges -------------------------------------------------------------
    // DrawEdge: 3-D borders; with bf::kAdjust `r` is shrunk to the interior.
    void drawEdge(Rect& r, unsigned edgeKind, unsigned flags);
    // DrawFrameControl for push buttons (dfc::kButton + dfcs::kButtonPush) and scroll arrows
    // (dfc::kScroll + dfcs::kScrollUp/Down/Left/Right), with kPushed, kFlat, kMono, kInactive.
    // False for other kinds (nothing drawn).
    bool drawFrameControl(const Rect& r, unsigned type, unsigned state);

    // --- Blits ---------------------------------------------------------------------------------
    // Copies w x h pixels from (sx, sy) of `src` (surface coordinates) to logical (x, y).
    void bitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const Surface& src,
                std::int32_t sx, std::int32_t sy, Rop rop = Rop::SrcCopy);
    // Same, reading from another canvas in its logical coordinates.
    void bitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const Canvas& src,
                std::int32_t sx, std::int32_t sy, Rop rop = Rop::SrcCopy);
    // Copies w x h pixels from (sx, sy) of a borrowed 32-bit frame to logical (x, y), the frame's
    // top byte cleared: one pass from a renderer's buffer into the surface.
    void bitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const Frame32& src,
                std::int32_t sx, std::int32_t sy);
    // Nearest-neighbour stretch (COLORONCOLOR). A negative width or height mirrors.
    void stretchBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                    const Surface& src, std::int32_t sx, std::int32_t sy, std::int32_t sw,
                    std::int32_t sh, Rop rop = Rop::SrcCopy);
    // Copies the pixels of `src` that differ from `key` (a colour-keyed BitBlt).
    void transparentBlt(std::int32_t x, std::int32_t y, const Surface& src, ColorRef key);

    // --- Text (selected font, text colour, background mode, alignment) ------------------------
    // Draws 8-bit text at (x, y) by the text alignment; with kUpdateCp, at and past the current
    // position.
    void textOut(std::int32_t x, std::int32_t y, std::string_view text);
    // DrawText: lays text out in `r` by the dt:: flags; returns the text height (or, with
    // kVCenter/kBottom, the offset from r.top to the text's bottom). With kCalcRect only sizes
    // `r` (right and bottom) and draws nothing.
    std::int32_t drawText(std::string_view text, Rect& r, unsigned flags);
    // GetTextExtentPoint32: advance width of the text and the font's cell height.
    Size textExtent(std::string_view text) const;
    // Metrics of the selected font (zeroes without one).
    TextMetrics textMetrics() const;

    // --- Span primitive (used by pictures and other modules) ----------------------------------
    // Fills the device-coordinate span [x0, x1) of row y with the colour, through the clip and
    // the binary raster operation.
    void fillDeviceSpan(std::int32_t y, std::int64_t x0, std::int64_t x1, Pixel color);

private:
    struct State {
        Point origin;
        Pen pen;
        Brush brush;
        std::shared_ptr<const Font> font;
        ColorRef textColor = 0x000000;
        ColorRef bkColor = 0xFFFFFF;
        BkMode bkMode = BkMode::Opaque;
        unsigned textAlign = 0;
        Rop2Mode rop2 = Rop2Mode::CopyPen;
        FillMode fillMode = FillMode::Alternate;
        Point position;
        std::optional<Region> userClip;  // device coordinates
        std::int64_t dashPos = 0;
    };

    void updateClip();
    Rect deviceClipBox() const { return clipBounds_; }
    std::int64_t dx(std::int64_t x) const { return x - state_.origin.x; }
    std::int64_t dy(std::int64_t y) const { return y - state_.origin.y; }
    // Logical rectangle -> device rectangle, clamped to the 32-bit range.
    Rect toDevice(const Rect& r) const;
    void brushSpan(std::int32_t y, std::int64_t x0, std::int64_t x1, const Brush& b);
    void penPixel(std::int64_t x, std::int64_t y, std::int64_t index, bool styled);
    void penLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
    void rasterSpan(std::int32_t y, std::int32_t x0, std::int32_t x1, Pixel c, unsigned rop);
    void drawGlyphRun(std::int64_t x, std::int64_t y, const std::u32string& text,
                      std::int64_t underlineIndex);

    Surface* target_;
    SystemColors colors_;
    SystemMetrics sysMetrics_;
    State state_;
    // Row extents [first, last] of an ellipse in a w x h box at the origin (first > last: the
    // row misses it). They depend on nothing but the size, so the last few sizes are kept.
    struct EllipseRows {
        std::int64_t w = 0, h = 0;
        std::vector<std::pair<std::int32_t, std::int32_t>> rows;
    };
    const EllipseRows& ellipseRowsFor(std::int64_t w, std::int64_t h);
    std::vector<EllipseRows> ellipseRows_;
    std::size_t nextEllipseSlot_ = 0;

    // A saved state with the clip it gave, so that restoring needs no region arithmetic.
    struct Saved {
        State state;
        Region clip;
        Rect clipBounds;
        Rect surfaceBounds;
    };
    std::vector<Saved> saved_;
    Region clip_;      // device coordinates, limited to the surface
    Rect clipBounds_;  // bounding box of clip_
};

}  // namespace kvr::gfx
