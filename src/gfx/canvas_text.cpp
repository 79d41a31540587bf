// Text output: TextOut, DrawText and measuring, over the glyph masks of the selected font.
#include <algorithm>
#include <cmath>

#include "gfx/canvas.h"
#include "gfx/kernels.h"
#include "gfx/raster.h"
#include "gfx/text_layout.h"

namespace kvr::gfx {

namespace {

// Plain double 2-D vector for rotated baseline geometry.
struct Vec {
    double x, y;
};

// Fills the parallelogram origin + a*u + b*d (a in [0, len), b in [b0, b1)) through `fill`.
template <class Fill>
void fillBand(const Rect& clip, Vec origin, Vec u, Vec d, double len, double b0, double b1,
              Fill&& fill) {
    // Each corner is rounded to the nearest pixel and clamped to 32-bit coordinates.
    auto pt = [&](double a, double b) {
        return Point{clampCoord(std::llround(origin.x + a * u.x + b * d.x)),
                     clampCoord(std::llround(origin.y + a * u.y + b * d.y))};
    };
    const Point pts[4] = {pt(0, b0), pt(len, b0), pt(len, b1), pt(0, b1)};
    // The four corners are filled with the winding rule inside the clip box, and each span (y, x0,
    // x1) goes to fill.
    raster::polygonSpans(pts, 4, true, clip, fill);
}

}  // namespace

// Without a selected font this yields default-constructed metrics.
TextMetrics Canvas::textMetrics() const {
    return state_.font ? state_.font->metrics() : TextMetrics{};
}

// Width comes from runWidth with no tab expansion, height from the font height. Without a font the
// size is empty.
Size Canvas::textExtent(std::string_view bytes) const {
    if (!state_.font) return {};
    const Font& f = *state_.font;
    const std::int64_t w = text::runWidth(f, f.decode(bytes), 0);
    return {clampCoord(w), f.metrics().height};
}

// Resolves the alignment flags to a baseline origin, then draws an optional opaque background
// band, the glyph masks, and the underline, strikeout and prefix-underline bands. The caller must
// have a font selected, because it is dereferenced without a check.
void Canvas::drawGlyphRun(std::int64_t x, std::int64_t y, const std::u32string& s,
                          std::int64_t underlineIndex) {
    // (x, y): device reference point given by the text alignment flags.
    const Font& f = *state_.font;
    const TextMetrics& tm = f.metrics();
    const double a = f.angle();
    // Device y grows downward, so the baseline direction negates sin. At angle 0, u = (1,0) and d
    // = (0,1).
    const Vec u{std::cos(a), -std::sin(a)};  // along the baseline
    const Vec d{std::sin(a), std::cos(a)};   // "down" relative to the text
    std::int64_t width64 = 0;
    // Advances are in 1/64 pixel: an advance of 640 is 10 pixels.
    for (char32_t c : s) width64 += f.glyph(c).advanceX;
    const double width = static_cast<double>(width64) / 64.0;

    double along = 0, across = 0;
    const unsigned align = state_.textAlign;
    // Centring moves the origin back half the width, rounded down: a width of 25 gives along =
    // -12.
    if ((align & ta::kCenter) == ta::kCenter)
        along = -std::floor(width / 2);
    else if (align & ta::kRight)
        along = -width;
    // Each case lands the origin on the baseline. Top alignment moves down by the ascent, bottom
    // moves up by the descent, and baseline leaves it in place.
    if ((align & ta::kBaseline) == ta::kBaseline)
        across = 0;
    else if (align & ta::kBottom)
        across = -tm.descent;
    else
        across = tm.ascent;
    const Vec origin{static_cast<double>(x) + along * u.x + across * d.x,
                     static_cast<double>(y) + along * u.y + across * d.y};

    if (clip_.empty()) return;
    // Quick reject: the run's bounding circle against the clip box.
    const double reach = width + tm.height + tm.maxCharWidth + 2;
    if (origin.x + reach < clipBounds_.left || origin.x - reach > clipBounds_.right ||
        origin.y + reach < clipBounds_.top || origin.y - reach > clipBounds_.bottom)
        return;

    const Pixel ink = toPixel(state_.textColor);
    // The visible parts of a row's span: a rectangular clip needs no search for them.
    const bool rectClip = clip_.rects().size() == 1;
    // With a single clip rectangle, a span is just intersected with the clip box instead of
    // searching the clip's spans.
    auto clipped = [&](std::int32_t yy, std::int64_t x0, std::int64_t x1, auto&& f) {
        if (!rectClip) {
            clip_.forEachSpan(yy, x0, x1, f);
            return;
        }
        if (yy < clipBounds_.top || yy >= clipBounds_.bottom) return;
        const std::int64_t a = std::max<std::int64_t>(x0, clipBounds_.left);
        const std::int64_t b = std::min<std::int64_t>(x1, clipBounds_.right);
        if (a < b) f(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
    };
    // Builds a span callback for fillBand that splits each span by the clip and fills the visible
    // parts with one pixel value.
    auto solid = [&](Pixel p) {
        return [this, p](std::int32_t yy, std::int32_t x0, std::int32_t x1) {
            clip_.forEachSpan(yy, x0, x1, [&](std::int32_t a0, std::int32_t a1) {
                kernels::fillSpan(target_->row(yy) + a0, static_cast<std::size_t>(a1 - a0), p);
            });
        };
    };
    // The background covers the full cell, from -ascent to descent across the baseline and the run
    // width along it.
    if (state_.bkMode == BkMode::Opaque)
        fillBand(clipBounds_, origin, u, d, width, -tm.ascent, tm.descent,
                 solid(toPixel(state_.bkColor)));

    // Glyphs: pen position in 1/64 pixel.
    std::int64_t penX = std::llround(origin.x * 64), penY = std::llround(origin.y * 64);
    std::int64_t prefixStart = 0, prefixLen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only unrotated runs stop early: once the rounded pen passes the right clip edge plus
        // maxCharWidth+2, later glyphs cannot reach the visible area.
        if (a == 0 && ((penX + 32) >> 6) > std::int64_t{clipBounds_.right} + tm.maxCharWidth + 2)
            break;  // the rest of an unrotated run lies right of the visible area
        const Glyph& g = f.glyph(s[i]);
        // Records where the prefixed character starts and its advance, for the underline drawn
        // after the glyphs.
        if (static_cast<std::int64_t>(i) == underlineIndex) {
            prefixStart = penX;
            prefixLen = g.advanceX;
        }
        // Adding 32 before the shift rounds to the nearest pixel: penX = 650 gives (682 >> 6) =
        // 10. g.left moves right and g.top lifts above the baseline.
        const std::int64_t gx = ((penX + 32) >> 6) + g.left;
        const std::int64_t gy = ((penY + 32) >> 6) - g.top;
        // The pen advances before empty masks are skipped, so spaces still move it.
        penX += g.advanceX;
        penY += g.advanceY;
        if (g.mask.empty()) continue;
        const std::int64_t y0 = std::max<std::int64_t>(gy, clipBounds_.top);
        const std::int64_t y1 = std::min<std::int64_t>(gy + g.height, clipBounds_.bottom);
        for (std::int64_t yy = y0; yy < y1; ++yy) {
            // Mask rows are g.width bytes each, indexed from the glyph's top row.
            const std::uint8_t* m = g.mask.data() + (yy - gy) * g.width;
            const auto iy = static_cast<std::int32_t>(yy);
            clipped(iy, gx, gx + g.width, [&](std::int32_t a0, std::int32_t a1) {
                // The mask offset a0 - gx skips the columns cut off on the left by the clip.
                kernels::maskSpan(target_->row(iy) + a0, m + (a0 - gx),
                                  static_cast<std::size_t>(a1 - a0), ink);
            });
        }
    }
    // Decorations follow the baseline.
    if (f.logFont().underline) {
        // Across offsets grow downward from the baseline, and the band starts one pixel above
        // underlinePosition.
        const double top = f.underlinePosition() - 1;
        fillBand(clipBounds_, origin, u, d, width, top, top + f.underlineThickness(), solid(ink));
    }
    if (f.logFont().strikeOut) {
        const double top = f.strikeoutPosition();
        fillBand(clipBounds_, origin, u, d, width, top, top + f.strikeoutThickness(), solid(ink));
    }
    if (prefixLen > 0) {
        const double top = f.underlinePosition() - 1;
        // The distance along the baseline is taken from the x difference alone.
        const double startAlong = static_cast<double>(prefixStart) / 64.0 - origin.x;  // unrotated
        const Vec o2{origin.x + startAlong * u.x, origin.y + startAlong * u.y};
        fillBand(clipBounds_, o2, u, d, static_cast<double>(prefixLen) / 64.0, top,
                 top + f.underlineThickness(), solid(ink));
    }
}

// Decodes the bytes with the font. With kUpdateCp, x and y are ignored, drawing starts at the
// current position, and the position then moves by the run's advance along the font angle. Width
// 100 at angle 0 adds 100 to x.
void Canvas::textOut(std::int32_t x, std::int32_t y, std::string_view bytes) {
    if (!state_.font) return;
    const std::u32string s = state_.font->decode(bytes);
    if (state_.textAlign & ta::kUpdateCp) {
        drawGlyphRun(dx(state_.position.x), dy(state_.position.y), s, -1);
        const Font& f = *state_.font;
        const std::int64_t w = f.advanceOf(s);
        state_.position.x = clampCoord(state_.position.x + std::llround(w * std::cos(f.angle())));
        state_.position.y = clampCoord(state_.position.y - std::llround(w * std::sin(f.angle())));
        return;
    }
    drawGlyphRun(dx(x), dy(y), s, -1);
}

std::int32_t Canvas::drawText(std::string_view bytes, Rect& r, unsigned flags) {
    if (!state_.font) return 0;
    const Font& f = *state_.font;
    const TextMetrics& tm = f.metrics();
    std::u32string s = f.decode(bytes);
    std::int64_t prefix = -1;
    // With kNoPrefix, prefix stays -1 and prefix characters are kept as text.
    if (!(flags & dt::kNoPrefix)) prefix = text::stripPrefixes(s);
    // Tab stops fall every 8 average character widths, and the width is at least 1. With
    // aveCharWidth 7 they are 56 pixels apart; 0 disables expansion.
    const std::int64_t tab = (flags & dt::kExpandTabs) ? 8 * std::max(1, tm.aveCharWidth) : 0;
    const bool single = flags & dt::kSingleLine;
    const std::int64_t rw = std::max<std::int64_t>(0, r.width());
    std::vector<text::Line> lines =
        text::breakLines(f, s, prefix, single, (flags & dt::kWordBreak) && !single ? rw : -1, tab);
    if (single && (flags & dt::kEndEllipsis) && !lines.empty())
        text::addEllipsis(f, lines[0], rw, tab);

    const std::int64_t lineH = tm.height;
    const std::int64_t textH = lineH * static_cast<std::int64_t>(lines.size());
    // kCalcRect only measures: r is set to the widest line and the total height, nothing is drawn,
    // and the height is returned.
    if (flags & dt::kCalcRect) {
        std::int64_t maxW = 0;
        for (const auto& l : lines) maxW = std::max(maxW, text::runWidth(f, l.text, tab));
        r.right = clampCoord(std::int64_t{r.left} + maxW);
        r.bottom = clampCoord(std::int64_t{r.top} + textH);
        return clampCoord(textH);
    }

    // Vertical placement applies only to single-line text. A box 20 high holding 16 pixels of text
    // gives y = top + 2.
    std::int64_t y = r.top;
    if (single && (flags & dt::kVCenter))
        y = r.top + (r.height() - textH) / 2;
    else if (single && (flags & dt::kBottom))
        y = r.bottom - textH;

    const bool clip = !(flags & dt::kNoClip);
    // The save pushed here must be matched by the restore after the line loop.
    if (clip) {
        save();
        intersectClipRect(normalized(r));
    }
    const unsigned keepAlign = state_.textAlign;
    // Forcing left/top alignment makes drawGlyphRun treat (x, lineY) as the top-left of the line
    // cell; the caller's alignment is restored after the loop.
    state_.textAlign = ta::kLeft | ta::kTop;
    std::int64_t lineY = y;
    for (const auto& l : lines) {
        // Lines wholly outside the clip need no work (a long text in a small box stays cheap).
        if (lineY + lineH >= clipBox().top - lineH &&
            lineY <= std::int64_t{clipBox().bottom} + lineH) {
            // Drops CR and LF and maps the prefix index onto its position in the filtered run.
            std::u32string run;
            run.reserve(l.text.size());
            std::int64_t uIndex = -1;
            for (std::size_t i = 0; i < l.text.size(); ++i) {
                const char32_t c = l.text[i];
                if (c == U'\r' || c == U'\n') continue;
                if (static_cast<std::int64_t>(i) == l.prefixIndex)
                    uIndex = static_cast<std::int64_t>(run.size());
                run.push_back(c);
            }
            std::int64_t lw = text::runWidth(f, run, tab);
            std::int64_t x = r.left;
            if (flags & dt::kCenter)
                x = r.left + (rw - lw) / 2;
            else if (flags & dt::kRight)
                x = r.right - lw;
            // Each piece starts at px, and after a tab px jumps to the next multiple of tab. With
            // tab 56, a piece ending at 30 moves px to 56, and one ending at 60 moves it to 112.
            if (tab > 0 && run.find(U'\t') != std::u32string::npos) {
                // Draw tab-separated pieces at their stops.
                std::size_t start = 0;
                std::int64_t px = 0;
                for (std::size_t i = 0; i <= run.size(); ++i) {
                    if (i < run.size() && run[i] != U'\t') continue;
                    const std::u32string piece = run.substr(start, i - start);
                    // The underline index goes only to the piece containing it, made relative to
                    // that piece's start.
                    drawGlyphRun(dx(x + px), dy(lineY), piece,
                                 uIndex >= static_cast<std::int64_t>(start) &&
                                         uIndex < static_cast<std::int64_t>(i)
                                     ? uIndex - static_cast<std::int64_t>(start)
                                     : -1);
                    px += f.advanceOf(piece);
                    if (i < run.size()) px = ((px / tab) + 1) * tab;
                    start = i + 1;
                }
            } else {
                drawGlyphRun(dx(x), dy(lineY), run, uIndex);
            }
        }
        lineY += lineH;
    }
    state_.textAlign = keepAlign;
    if (clip) restore();
    // For centred or bottom single-line text the result includes the offset from r.top: an offset
    // of 2 with 16 pixels of text returns 18.
    if (single && (flags & (dt::kVCenter | dt::kBottom))) return clampCoord(y - r.top + textH);
    return clampCoord(textH);
}

}  // namespace kvr::gfx
