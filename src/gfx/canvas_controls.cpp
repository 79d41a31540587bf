// 3-D edges and frame controls (push buttons and scroll arrows) in the classic style.
#include <algorithm>

#include "gfx/canvas.h"

namespace kvr::gfx {

namespace {

// One ring of an edge: top and left in `tl`, bottom and right in `br`. The bottom-left and
// top-right corner pixels take the bottom/right colour.
void ring(Canvas& c, const Rect& r, ColorRef tl, ColorRef br, unsigned sides) {
    // Nothing is drawn for an empty rect. The top and left strips stop one pixel short of the far
    // edge, while the bottom and right strips run to r.right and r.bottom. For r = {0,0,4,3}, rr =
    // 3 and b = 2: the top strip covers x 0..3 of row 0, and the right strip covers x 3 of rows
    // 0..3. Edges are computed in 64 bits before clampCoord.
    if (r.empty()) return;
    const std::int32_t l = r.left, t = r.top;
    const std::int32_t rr = clampCoord(std::int64_t{r.right} - 1);
    const std::int32_t b = clampCoord(std::int64_t{r.bottom} - 1);
    if (sides & bf::kTop) c.fillRect({l, t, rr, clampCoord(std::int64_t{t} + 1)}, Brush::solid(tl));
    if (sides & bf::kLeft) c.fillRect({l, t, clampCoord(std::int64_t{l} + 1), b}, Brush::solid(tl));
    if (sides & bf::kBottom) c.fillRect({l, b, r.right, r.bottom}, Brush::solid(br));
    if (sides & bf::kRight) c.fillRect({rr, t, r.right, r.bottom}, Brush::solid(br));
}

}  // namespace

// Picks four colours and draws up to two one-pixel rings, outer first. Each ring shrinks the
// working rect on the selected sides. The mono and flat flags override the raised and sunken
// choice.
void Canvas::drawEdge(Rect& r, unsigned kind, unsigned flags) {
    const SystemColors& sc = colors_;
    // Only the side bits of flags select which edges are drawn and shrunk.
    const unsigned sides = flags & bf::kRect;
    ColorRef outerTL, outerBR, innerTL, innerBR;
    const bool hasOuter = kind & (edge::kRaisedOuter | edge::kSunkenOuter);
    const bool hasInner = kind & (edge::kRaisedInner | edge::kSunkenInner);
    if (flags & bf::kMono) {
        outerTL = outerBR = sc.windowFrame;
        innerTL = innerBR = 0xFFFFFF;
    } else if (flags & bf::kFlat) {
        outerTL = outerBR = sc.buttonShadow;
        innerTL = innerBR = sc.buttonFace;
    } else {
        const bool soft = flags & bf::kSoft;
        // Without the raised-outer bit the sunken colours are used. When kind has no outer bit at
        // all, hasOuter is false and they go unused.
        if (kind & edge::kRaisedOuter) {
            outerTL = soft ? sc.buttonHighlight : sc.light3d;
            outerBR = sc.darkShadow3d;
        } else {
            outerTL = soft ? sc.darkShadow3d : sc.buttonShadow;
            outerBR = sc.buttonHighlight;
        }
        if (kind & edge::kRaisedInner) {
            innerTL = soft ? sc.light3d : sc.buttonHighlight;
            innerBR = sc.buttonShadow;
        } else {
            innerTL = soft ? sc.buttonShadow : sc.darkShadow3d;
            innerBR = sc.light3d;
        }
    }
    // The work copy reaches r only when kAdjust is set.
    Rect work = r;
    auto shrink = [&](Rect& q) {
        if (sides & bf::kLeft) q.left = clampCoord(std::int64_t{q.left} + 1);
        if (sides & bf::kTop) q.top = clampCoord(std::int64_t{q.top} + 1);
        if (sides & bf::kRight) q.right = clampCoord(std::int64_t{q.right} - 1);
        if (sides & bf::kBottom) q.bottom = clampCoord(std::int64_t{q.bottom} - 1);
    };
    // For r = {0,0,10,10} with all sides, the outer ring leaves work at {1,1,9,9} and the inner
    // ring leaves {2,2,8,8}. kMiddle fills that with buttonFace, and kAdjust writes it back.
    if (hasOuter) {
        ring(*this, work, outerTL, outerBR, sides);
        shrink(work);
    }
    if (hasInner) {
        ring(*this, work, innerTL, innerBR, sides);
        shrink(work);
    }
    if (flags & bf::kMiddle) fillRect(work, Brush::solid(sc.buttonFace));
    if (flags & bf::kAdjust) r = work;
}

// Handles only push buttons and scroll arrows. Other types return false before anything is drawn.
bool Canvas::drawFrameControl(const Rect& rIn, unsigned type, unsigned st) {
    const SystemColors& sc = colors_;
    Rect r = rIn;
    if (type != dfc::kButton && type != dfc::kScroll) return false;
    // For buttons, the low byte of st must equal kButtonPush exactly.
    if (type == dfc::kButton && (st & 0xFF) != dfcs::kButtonPush) return false;

    const bool pushed = st & dfcs::kPushed;
    const bool flat = st & dfcs::kFlat;
    const bool mono = st & dfcs::kMono;
    // The frame.
    if (mono) {
        frameRect(r, Brush::solid(sc.windowFrame));
        fillRect(inflate(r, -1, -1), Brush::solid(sc.buttonFace));
    } else if (flat || (type == dfc::kScroll && pushed)) {
        frameRect(r, Brush::solid(sc.buttonShadow));
        fillRect(inflate(r, -1, -1), Brush::solid(sc.buttonFace));
    } else {
        // No kAdjust is passed, so drawEdge leaves r unchanged; r is only a copy because drawEdge
        // takes a reference.
        drawEdge(r, pushed ? edge::kSunken : edge::kRaised, bf::kRect | bf::kSoft | bf::kMiddle);
    }
    if (type == dfc::kButton) return true;

    // Scroll arrow: a solid triangle centred in the button, moved by one pixel when pushed.
    const unsigned dir = st & 0xF;
    // The frame has already been drawn when this returns false.
    if (dir > dfcs::kScrollRight) return false;
    const std::int64_t w = rIn.width(), h = rIn.height();
    const std::int64_t s = std::min(w, h);
    if (s <= 0) return true;
    // For a 16x16 button, s = 16, depth = 17/4 = 4 and base = 7. A vertical arrow then starts at
    // left+4, top+6. Any s below 3 gives depth 1, a single pixel.
    const std::int64_t depth = std::max<std::int64_t>(1, (s + 1) / 4);  // rows of the triangle
    const std::int64_t base = 2 * depth - 1;
    const bool vertical = dir == dfcs::kScrollUp || dir == dfcs::kScrollDown;
    // The triangle's box is base pixels across its direction and depth pixels along it, centred in
    // rIn.
    std::int64_t ox = rIn.left + (w - (vertical ? base : depth)) / 2;
    std::int64_t oy = rIn.top + (h - (vertical ? depth : base)) / 2;
    if (pushed) {
        ++ox;
        ++oy;
    }
    const bool inactive = st & dfcs::kInactive;
    const Rect cb = clipBox();
    auto arrow = [&](std::int64_t x0, std::int64_t y0, ColorRef color) {
        // Only the rows (or columns) of the triangle inside the clip box are visited: k runs from
        // the tip; the line of step k lies at `start + k` or `start + depth - 1 - k`.
        const bool rising = dir == dfcs::kScrollUp || dir == dfcs::kScrollLeft;
        const std::int64_t start = vertical ? y0 : x0;
        const std::int64_t lo = vertical ? cb.top : cb.left, hi = vertical ? cb.bottom : cb.right;
        // For falling arrows, line k lies at start+depth-1-k. It is inside [lo, hi) when k is in
        // [start+depth-1-(hi-1), start+depth-1-lo]. After clamping to [0, depth-1], an empty range
        // skips the loop.
        std::int64_t kLo, kHi;  // k range whose line lies in [lo, hi)
        if (rising) {
            kLo = lo - start;
            kHi = hi - 1 - start;
        } else {
            kLo = start + depth - 1 - (hi - 1);
            kHi = start + depth - 1 - lo;
        }
        kLo = std::max<std::int64_t>(kLo, 0);
        kHi = std::min<std::int64_t>(kHi, depth - 1);
        for (std::int64_t k = kLo; k <= kHi; ++k) {
            // k = 0 is the tip.
            const std::int64_t len = 2 * k + 1;
            const std::int64_t off = depth - 1 - k;
            Rect line;
            switch (dir) {
            case dfcs::kScrollUp:
                line = {clampCoord(x0 + off), clampCoord(y0 + k), clampCoord(x0 + off + len),
                        clampCoord(y0 + k + 1)};
                break;
            case dfcs::kScrollDown:
                line = {clampCoord(x0 + off), clampCoord(y0 + depth - 1 - k),
                        clampCoord(x0 + off + len), clampCoord(y0 + depth - k)};
                break;
            case dfcs::kScrollLeft:
                line = {clampCoord(x0 + k), clampCoord(y0 + off), clampCoord(x0 + k + 1),
                        clampCoord(y0 + off + len)};
                break;
            // Any dir reaching here is kScrollRight, since larger values were rejected above.
            default:
                line = {clampCoord(x0 + depth - 1 - k), clampCoord(y0 + off),
                        clampCoord(x0 + depth - k), clampCoord(y0 + off + len)};
                break;
            }
            fillRect(line, Brush::solid(color));
        }
    };
    // An inactive arrow is drawn twice: a highlight copy one pixel down-right, then the gray arrow
    // over it.
    if (inactive) {
        arrow(ox + 1, oy + 1, sc.buttonHighlight);
        arrow(ox, oy, sc.grayText);
    } else {
        arrow(ox, oy, sc.buttonText);
    }
    return true;
}

}  // namespace kvr::gfx
