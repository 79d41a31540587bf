// Drawing rules of rectangles, ellipses, lines, polygons and the application-window panel.
#include <algorithm>
#include <iterator>

#include "document/object_views.h"
#include "presentation/painters.h"
#include "presentation/shape_stencils.h"

namespace kvr::presentation {

namespace {

constexpr gfx::ColorRef kWhite = 0xFFFFFF, kLight = 0xE0E0E0, kGrey = 0x808080, kDark = 0x404040;

// A solid pen one pixel wide.
gfx::Pen pen(gfx::ColorRef c) { return gfx::Pen{gfx::PenStyle::Solid, 1, c}; }

// Shapes kept as stencils.
constexpr int kRaisedEllipse = 1;

}  // namespace

// colours holds five entries. Entries 0 and 1 are the first pass's outline and inner ring, entry 2
// is the fill, and entries 3 and 4 are the second pass's outline and inner ring.
void drawRaisedEllipse(gfx::Canvas& c, const gfx::Rect& e, const gfx::ColorRef* colours) {
    const gfx::Brush fill = gfx::Brush::solid(colours[2]);
    // Five outlines, on the full box and on boxes shrunk by one pixel on each side in turn,
    // thicken the edge. A filled ellipse inset by one then draws the inner ring and the fill.
    auto sixEllipses = [&](gfx::ColorRef outer, gfx::ColorRef inner) {
        c.selectPen(pen(outer));
        c.selectBrush(gfx::Brush::hollow());
        c.ellipse(e);
        c.ellipse({e.left + 1, e.top, e.right, e.bottom});
        c.ellipse({e.left, e.top + 1, e.right, e.bottom});
        c.ellipse({e.left, e.top, e.right - 1, e.bottom});
        c.ellipse({e.left, e.top, e.right, e.bottom - 1});
        c.selectPen(pen(inner));
        c.selectBrush(fill);
        c.ellipse(gfx::inflate(e, -1, -1));
    };
    sixEllipses(colours[0], colours[1]);
    // The lower-right half again, clipped to the triangle below the diagonal.
    const gfx::Point origin = c.windowOrigin();
    // The triangle runs from the lower-left corner through the lower-right to the upper-right
    // corner, in device coordinates. It covers the half below the diagonal.
    const gfx::Point triangle[3] = {{e.left - origin.x, e.bottom - origin.y},
                                    {e.right - origin.x, e.bottom - origin.y},
                                    {e.right - origin.x, e.top - origin.y}};
    const gfx::Region tri =
        gfx::Region::fromPolygon(triangle, 3, gfx::FillMode::Alternate, gfx::inflate(e, 2, 2));
    c.save();
    // The second pass is clipped to that triangle, so only the lower-right half gets the second
    // pair of colours. Restore puts the clip back.
    c.selectClipRegion(c.effectiveClip().intersected(tri));
    sixEllipses(colours[3], colours[4]);
    c.restore();
}

void paintRectangle(PaintContext& pc, DrawTarget& t) {
    gfx::Canvas& c = pc.canvas;
    const gfx::Rect& e = t.eff;
    const document::ShapeStyle style(t.object);
    // The fill covers e first, and every border is then drawn over it.
    c.fillRect(e, gfx::Brush::solid(style.fillColour()));
    const document::ShapeBorder border = style.border();
    if (border == document::ShapeBorder::Line) {
        c.selectPen(pen(style.borderColour()));
        c.moveTo(e.left, e.top);
        c.lineTo(e.right, e.top);
        c.lineTo(e.right, e.bottom);
        c.lineTo(e.left, e.bottom);
        c.lineTo(e.left, e.top);
    } else if (border == document::ShapeBorder::Raised || border == document::ShapeBorder::Sunken) {
        const bool raised = border == document::ShapeBorder::Raised;
        const int il = e.left + 1, it = e.top + 1, ir = e.right - 1, ib = e.bottom - 1;
        c.moveTo(il, ib);
        c.selectPen(pen(raised ? kLight : kDark));
        c.lineTo(il, it);
        c.lineTo(ir, it);
        c.selectPen(pen(raised ? kGrey : kLight));
        c.lineTo(ir, ib);
        c.lineTo(e.left, ib);
        c.selectPen(pen(raised ? kWhite : kGrey));
        c.lineTo(e.left, e.top);
        c.lineTo(e.right, e.top);
        c.selectPen(pen(raised ? kDark : kWhite));
        c.lineTo(e.right, e.bottom);
        c.lineTo(e.left, e.bottom);
    }
}

void paintEllipse(PaintContext& pc, DrawTarget& t) {
    gfx::Canvas& c = pc.canvas;
    const gfx::Rect& e = t.eff;
    const document::ShapeStyle style(t.object);
    const document::ShapeBorder border = style.border();
    const gfx::Brush fill = gfx::Brush::solid(style.fillColour());
    // With no border, the pen takes the fill colour, so the outline blends into the fill.
    if (border == document::ShapeBorder::Line || border == document::ShapeBorder::None) {
        c.selectBrush(fill);
        c.selectPen(
            pen(border == document::ShapeBorder::Line ? style.borderColour() : style.fillColour()));
        c.ellipse(e);
        return;
    }
    const bool raised = border == document::ShapeBorder::Raised;
    const gfx::ColorRef colours[5] = {raised ? kWhite : kGrey, raised ? kLight : kDark,
                                      style.fillColour(), raised ? kDark : kWhite,
                                      raised ? kGrey : kLight};
    // The twelve ellipses leave the same pixels wherever the box lies, so under a plain copy
    // they are painted from what they left in a box of that size.
    const gfx::Rect n = gfx::normalized(e);
    const gfx::Point origin = c.windowOrigin();
    const int64_t width = static_cast<int64_t>(e.right) - e.left;
    const int64_t height = static_cast<int64_t>(e.bottom) - e.top;
    // The cached stencil is used only for a plain copy, a zero window origin, a normalized box and
    // sides within the stencil limit. In every other case the twelve ellipses are drawn directly.
    if (c.rop2() == gfx::Rop2Mode::CopyPen && origin.x == 0 && origin.y == 0 && n == e &&
        width <= ShapeStencils::kMaxSide && height <= ShapeStencils::kMaxSide) {
        // Stencils are looked up by kind and size, and drawRaisedEllipse is passed to make one
        // that is missing. A null result falls through to direct drawing.
        const ShapeStencil* stencil =
            pc.pictures.stencils().get(kRaisedEllipse, static_cast<int32_t>(width),
                                       static_cast<int32_t>(height), drawRaisedEllipse);
        if (stencil != nullptr) {
            // The five colours are copied into the stencil's wider array, and the unused slots are
            // left zero.
            gfx::ColorRef all[ShapeStencils::kColours] = {};
            std::copy(std::begin(colours), std::end(colours), all);
            stencil->paint(c, e.left, e.top, all);
            return;
        }
    }
    drawRaisedEllipse(c, e, colours);
}

void paintLine(PaintContext& pc, DrawTarget& t) {
    gfx::Canvas& c = pc.canvas;
    const gfx::Rect& e = t.eff;
    const document::ShapeStyle style(t.object);
    c.selectPen(pen(style.penColour()));
    // A falling line runs from the top-left to the bottom-right; a rising line runs from the
    // bottom-left to the top-right. Both stay inside right−1 and bottom−1.
    if (!style.rising()) {
        c.moveTo(e.left, e.top);
        c.lineTo(e.right - 1, e.bottom - 1);
    } else {
        c.moveTo(e.left, e.bottom - 1);
        c.lineTo(e.right - 1, e.top);
    }
}

void paintPolygon(PaintContext& pc, DrawTarget& t) {
    const auto& stored = t.object.outlinePoints;
    if (stored.empty()) return;
    std::vector<gfx::Point> points;
    points.reserve(stored.size());
    // Stored points are relative to the object's top-left corner. The sum is clamped so an offset
    // cannot overflow.
    for (const document::Point& p : stored)
        points.push_back({gfx::clampCoord(static_cast<int64_t>(t.eff.left) + p.x),
                          gfx::clampCoord(static_cast<int64_t>(t.eff.top) + p.y)});
    const document::ShapeStyle style(t.object);
    gfx::Canvas& c = pc.canvas;
    c.selectBrush(gfx::Brush::solid(style.fillColour()));
    // The edge pen is the fill colour, white or the border colour. Any other value keeps the pen
    // selected before.
    switch (style.polygonEdge()) {
    case document::PolygonEdge::FillColour: c.selectPen(pen(style.fillColour())); break;
    case document::PolygonEdge::White: c.selectPen(pen(kWhite)); break;
    case document::PolygonEdge::BorderColour: c.selectPen(pen(style.borderColour())); break;
    }
    c.polygon(points);
}

void paintAppWindowPanel(PaintContext& pc, DrawTarget& t) {
    gfx::Canvas& c = pc.canvas;
    const gfx::SystemColors& sys = c.systemColors();
    c.fillRect(t.eff, gfx::Brush::solid(sys.buttonFace));
    const document::AppWindowPanel panel(t.object);
    // Frame style 1 draws a raised push-button frame, and style 2 or more draws it pushed.
    if (panel.frameStyle() >= 1) {
        unsigned state = gfx::dfcs::kButtonPush;
        if (panel.frameStyle() >= 2) state |= gfx::dfcs::kPushed;
        c.drawFrameControl(t.eff, gfx::dfc::kButton, state);
    }
    if (panel.sizeGrip()) {
        const gfx::SystemMetrics& m = c.systemMetrics();
        // The grip is inset by the frame metrics or by 2 pixels. Its size comes from the
        // scroll-bar metrics, in the panel's bottom-right corner.
        const int insetX = panel.gripInsetByFrame() ? m.cxFrame : 2;
        const int insetY = panel.gripInsetByFrame() ? m.cyFrame : 2;
        gfx::Rect grip{t.eff.right - insetX - m.cxVScroll, t.eff.bottom - insetY - m.cyHScroll,
                       t.eff.right - insetX, t.eff.bottom - insetY};
        // Draws a one-pixel box with light top and left edges and dark bottom and right edges. The
        // second call, inset by one, gives the grip a double bevel.
        auto box = [&](gfx::Rect r, gfx::ColorRef dark, gfx::ColorRef light) {
            c.fillRect({r.left, r.top, r.right, r.top + 1}, gfx::Brush::solid(light));
            c.fillRect({r.left, r.top, r.left + 1, r.bottom}, gfx::Brush::solid(light));
            c.fillRect({r.left, r.bottom - 1, r.right, r.bottom}, gfx::Brush::solid(dark));
            c.fillRect({r.right - 1, r.top, r.right, r.bottom}, gfx::Brush::solid(dark));
        };
        box(grip, sys.buttonShadow, sys.buttonHighlight);
        box(gfx::inflate(grip, -1, -1), sys.buttonShadow, sys.light3d);
    }
}

}  // namespace kvr::presentation
