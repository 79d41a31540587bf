// Drawing rules of the kinds that show text: Text (plain and smoothed), Text buttons,
// Paragraphs with their scroll bar, Edit boxes and the placeholder of a missing plug-in.
#include <algorithm>

#include "document/object_views.h"
#include "gfx/font.h"
#include "presentation/painters.h"
#include "presentation/text_lines.h"

namespace kvr::presentation {

using document::TextAlignment;

// Turns the document's font description into a library font field by field. It returns null when
// the context has no font library. The face name is cut to its first 31 characters before the font
// is created.
std::shared_ptr<const gfx::Font> objectFont(PaintContext& pc, const document::Font& f) {
    if (pc.fonts == nullptr) return nullptr;
    gfx::LogFont lf;
    lf.height = f.height;
    lf.width = f.width;
    lf.escapement = f.escapement;
    lf.orientation = f.orientation;
    lf.weight = f.weight;
    lf.italic = f.italic;
    lf.underline = f.underline;
    lf.strikeOut = f.strikeOut;
    lf.charSet = f.charSet;
    lf.outPrecision = f.outPrecision;
    lf.clipPrecision = f.clipPrecision;
    lf.quality = f.quality;
    lf.pitchAndFamily = f.pitchAndFamily;
    lf.faceName = f.faceName.substr(0, 31);
    return pc.fonts->create(lf);
}

// Builds a document font with only height, weight, pitch-and-family and face set, leaving every
// other field at the document font's defaults. It then goes through objectFont, so a missing font
// library gives null here as well.
std::shared_ptr<const gfx::Font> makeFont(PaintContext& pc, int32_t height, int32_t weight,
                                          uint8_t pitchAndFamily, const char* face) {
    document::Font f;
    f.height = height;
    f.weight = weight;
    f.pitchAndFamily = pitchAndFamily;
    f.faceName = face;
    return objectFont(pc, f);
}

namespace {

// The lines of a text and their sizes in the canvas's selected font, measured once for each
// text and font: any change of either (a script setting the text, the font, its size or style)
// gives another key, so no mutation path can leave stale lines behind.
const TextLinesCache& measureLines(TextLinesCache& cache, const gfx::Canvas& c,
                                   const std::string& text) {
    // A hit needs the same selected font object and identical text. Any other combination clears
    // the cache and measures again.
    if (cache.valid && cache.font == c.font() && cache.text == text) return cache;
    // The cache is marked invalid while it is being refilled and valid again only after every line
    // and the whole height are stored.
    cache.valid = false;
    cache.font = c.font();
    cache.text = text;
    cache.lines = splitTextLines(text);
    cache.sizes.clear();
    cache.widest = 0;
    for (const std::string& line : cache.lines) {
        const gfx::Size s = c.textExtent(line);
        cache.sizes.push_back(s);
        cache.widest = std::max(cache.widest, s.cx);
    }
    // The whole-text height is measured separately from the per-line sizes. Plain text uses it as
    // the step between lines and for the object's height.
    cache.wholeHeight = c.textExtent(text).cy;
    cache.valid = true;
    return cache;
}

// Grows the object to fit its text after drawing. The width changes only when the layout is not
// fixed width; the height is always set. For example, 3 lines at a whole height of 16 give a
// height of 48, and a text with no lines gets a height of 10.
void sizePlainText(ObjectRecord& o, const TextLinesCache& block, int32_t wholeHeight) {
    if (!document::TextLayout(o).fixedWidth())
        o.rect.right = gfx::clampCoord(static_cast<int64_t>(o.rect.left) + block.widest);
    const int64_t h = static_cast<int64_t>(block.lines.size()) * wholeHeight;
    o.rect.bottom = gfx::clampCoord(static_cast<int64_t>(o.rect.top) + (h == 0 ? 10 : h));
}

void paintPlainText(PaintContext& pc, DrawTarget& t) {
    ObjectRecord& o = t.object;
    const document::TextLayout layout(o);
    gfx::Canvas& c = pc.canvas;
    // Font, background mode and colour are set before measuring, so measureLines keys its cache on
    // the font actually used for drawing.
    c.selectFont(objectFont(pc, o.font));
    c.setBkMode(gfx::BkMode::Transparent);
    c.setTextColor(layout.colourForState(t.runtime.pointerState));
    const TextLinesCache& block = measureLines(t.runtime.textLines, c, o.text);
    const int32_t wholeHeight = block.wholeHeight;
    const TextAlignment align = layout.alignment();
    for (size_t k = 0; k < block.lines.size(); ++k) {
        const std::string& line = block.lines[k];
        // Fixed-width text draws each line into its own band of wholeHeight rows across the
        // effective rectangle. Alignment inside the band is left to drawText's flags.
        if (layout.fixedWidth()) {
            gfx::Rect r{t.eff.left,
                        gfx::clampCoord(t.eff.top + static_cast<int64_t>(k) * wholeHeight),
                        t.eff.right, 0};
            r.bottom = gfx::clampCoord(static_cast<int64_t>(r.top) + wholeHeight);
            const unsigned flags = gfx::dt::kSingleLine | gfx::dt::kVCenter |
                                   (align == TextAlignment::Centre  ? gfx::dt::kCenter
                                    : align == TextAlignment::Right ? gfx::dt::kRight
                                                                    : gfx::dt::kLeft);
            c.drawText(line, r, flags);
        } else {
            // Free-width text anchors each line with textOut and the canvas text alignment rather
            // than a band.
            const int32_t y =
                gfx::clampCoord(t.eff.top + static_cast<int64_t>(k) * block.sizes[k].cy);
            if (align == TextAlignment::Centre) {
                c.setTextAlign(gfx::ta::kCenter);
                // A centred line is anchored at half the object's own width from the effective
                // left edge.
                c.textOut(gfx::clampCoord(t.eff.left +
                                          (static_cast<int64_t>(o.rect.right) - o.rect.left) / 2),
                          y, line);
            } else if (align == TextAlignment::Right) {
                c.setTextAlign(gfx::ta::kRight);
                c.textOut(t.eff.right, y, line);
            } else {
                c.setTextAlign(gfx::ta::kLeft);
                c.textOut(t.eff.left, y, line);
            }
        }
    }
    // The alignment is put back to left so later drawing on the shared canvas does not inherit
    // centre or right.
    c.setTextAlign(gfx::ta::kLeft);
    // The object is resized only after drawing, so the new rectangle takes effect from the next
    // paint onwards.
    sizePlainText(o, block, wholeHeight);
}

// 2×2 supersampled text: drawn black on white at twice the size, then every output pixel mixes
// the ink colour and the background by how many of its four samples are ink.
void paintSmoothText(PaintContext& pc, DrawTarget& t) {
    ObjectRecord& o = t.object;
    // Empty text returns before anything is measured, so the object's rectangle is left unchanged.
    if (o.text.empty()) return;
    const document::TextLayout layout(o);
    const TextAlignment align = layout.alignment();
    document::Font doubled = o.font;
    // The text is drawn at twice the font height so that each output pixel covers 2×2 samples. The
    // doubled height is clamped to the coordinate range.
    doubled.height = gfx::clampCoord(static_cast<int64_t>(doubled.height) * 2);
    auto font = objectFont(pc, doubled);
    if (!font) return;
    const gfx::ColorRef ink = layout.colourForState(t.runtime.pointerState);

    // Measuring happens on a 1×1 scratch canvas with the doubled font, so all sizes here are in
    // doubled units.
    gfx::Surface probe(1, 1);
    gfx::Canvas measure(probe);
    measure.selectFont(font);
    const TextLinesCache& measured = measureLines(t.runtime.textLines, measure, o.text);
    // The sizes are copied so that zero-height lines (empty lines) can be given the height of "Mj"
    // without changing the cached measurements.
    struct {
        const std::vector<std::string>& lines;
        std::vector<gfx::Size> sizes;
        int32_t widest;
    } block{measured.lines, measured.sizes, measured.widest};
    const int32_t mjHeight = measure.textExtent("Mj").cy;
    int64_t total = 0;
    for (gfx::Size& s : block.sizes) {
        if (s.cy == 0) s.cy = mjHeight;
        total += s.cy;
    }
    // Doubled sizes are halved back to output pixels, with a margin of 2. For example, a widest
    // line of 100 and a total of 60 give W 52 and H 32.
    const int64_t W = block.widest / 2 + 2;
    const int64_t H = total / 2 + 2;
    // The object is resized before the size check below, so an oversized text still gets its
    // rectangle even though nothing is drawn.
    if (!layout.fixedWidth()) o.rect.right = gfx::clampCoord(o.rect.left + W);
    o.rect.bottom = gfx::clampCoord(o.rect.top + H);
    // A text larger than the canvas could ever show is not supersampled.
    if (W <= 0 || H <= 0 || W * H * 4 > gfx::Surface::kMaxPixels) return;

    // x0 places the W-wide text box inside the object for centre or right alignment. It stays 0
    // for left alignment.
    int64_t x0 = 0;
    if (align == TextAlignment::Centre)
        x0 = (static_cast<int64_t>(o.rect.right) - W - o.rect.left) / 2;
    else if (align == TextAlignment::Right)
        x0 = static_cast<int64_t>(o.rect.right) - W - o.rect.left;
    const int64_t destX = t.eff.left + x0, destY = t.eff.top;

    // The supersampling surface is twice the output size and starts white. Whatever stays
    // near-white afterwards counts as background.
    gfx::Surface big(static_cast<int32_t>(2 * W), static_cast<int32_t>(2 * H), 0xFFFFFF);
    gfx::Canvas bc(big);
    bc.selectFont(font);
    bc.setBkMode(gfx::BkMode::Transparent);
    // Black ink on white lets the blend below tell ink from background by brightness alone.
    bc.setTextColor(0x000000);
    int64_t y = 0;
    for (size_t k = 0; k < block.lines.size(); ++k) {
        const int32_t lineY = gfx::clampCoord(static_cast<int64_t>(k) * block.sizes[k].cy);
        (void)y;
        if (align == TextAlignment::Centre) {
            bc.setTextAlign(gfx::ta::kCenter);
            // Centred lines are anchored at W, the middle of the 2W-wide surface.
            bc.textOut(static_cast<int32_t>(W), lineY, block.lines[k]);
        } else if (align == TextAlignment::Right) {
            bc.setTextAlign(gfx::ta::kRight);
            bc.textOut(static_cast<int32_t>(2 * W), lineY, block.lines[k]);
        } else {
            bc.setTextAlign(gfx::ta::kLeft);
            bc.textOut(0, lineY, block.lines[k]);
        }
    }

    const gfx::Surface& screen = pc.canvas.surface();
    // The window origin converts page coordinates to device rows and columns of the screen
    // surface.
    const gfx::Point origin = pc.canvas.windowOrigin();
    const gfx::Region& clip = pc.canvas.effectiveClip();
    const int inkR = gfx::redOf(ink), inkG = gfx::greenOf(ink), inkB = gfx::blueOf(ink);
    for (int64_t oy = 0; oy < H; ++oy) {
        const int64_t devY = destY + oy - origin.y;
        // Output rows that fall outside the screen surface are skipped entirely.
        if (devY < 0 || devY >= screen.height()) continue;
        const gfx::Pixel* s0 = big.row(static_cast<int32_t>(2 * oy));
        const gfx::Pixel* s1 = big.row(static_cast<int32_t>(2 * oy + 1));
        // Only the spans of this device row that lie inside the effective clip and inside the
        // W-wide text box are blended.
        clip.forEachSpan(
            static_cast<int32_t>(devY), destX - origin.x, destX - origin.x + W,
            [&](int32_t a, int32_t b) {
                gfx::Pixel* out = pc.canvas.surface().row(static_cast<int32_t>(devY));
                for (int32_t dxp = a; dxp < b; ++dxp) {
                    // ox is the output column within the text box. Its four samples are columns
                    // 2·ox and 2·ox+1 of the two source rows.
                    const int64_t ox = dxp - (destX - origin.x);
                    const gfx::Pixel bg = out[dxp];
                    const int bgR = (bg >> 16) & 0xFF, bgG = (bg >> 8) & 0xFF, bgB = bg & 0xFF;
                    int r = 0, g = 0, bl = 0;
                    const gfx::Pixel samples[4] = {s0[2 * ox], s0[2 * ox + 1], s1[2 * ox],
                                                   s1[2 * ox + 1]};
                    for (gfx::Pixel s : samples) {
                        // A sample counts as background when all three channels exceed 250.
                        // Anything darker counts as ink, including anti-aliased grey.
                        const bool background =
                            ((s >> 16) & 0xFF) > 250 && ((s >> 8) & 0xFF) > 250 && (s & 0xFF) > 250;
                        r += background ? bgR : inkR;
                        g += background ? bgG : inkG;
                        bl += background ? bgB : inkB;
                    }
                    // Each channel is the average of four values, each either ink or the existing
                    // screen pixel. For example, with black ink over white and 3 ink samples, the
                    // result is 255/4 = 63.
                    out[dxp] = (static_cast<gfx::Pixel>(r / 4) << 16) |
                               (static_cast<gfx::Pixel>(g / 4) << 8) |
                               static_cast<gfx::Pixel>(bl / 4);
                }
            });
    }
}

}  // namespace

void paintText(PaintContext& pc, DrawTarget& t) {
    if (t.object.text.empty()) return;
    // The smooth flag chooses between supersampled drawing and direct drawing on the canvas.
    if (document::TextLayout(t.object).smooth())
        paintSmoothText(pc, t);
    else
        paintPlainText(pc, t);
}

void measureTextObject(PaintContext& pc, ObjectRecord& object) {
    // Only Text objects with text, and only when a font library exists, are measured.
    if (object.kind != KIND_TEXT || object.text.empty() || pc.fonts == nullptr) return;
    gfx::Surface probe(1, 1);
    gfx::Canvas c(probe);
    // An empty clip region means the drawing below changes no pixels. What remains are its side
    // effects: the object's new rectangle and the runtime's line cache.
    c.selectClipRegion(gfx::Region());  // measure only: nothing visible
    Stage& stage = pc.stage;
    PaintContext local{c, stage, pc.fonts, pc.pictures, pc.expandPath};
    // The object's own rectangle stands in as the effective rectangle, and the object is not
    // treated as a clone.
    DrawTarget t{object,
                 stage.runtime(object),
                 {object.rect.left, object.rect.top, object.rect.right, object.rect.bottom},
                 false};
    paintText(local, t);
}

void paintTextButton(PaintContext& pc, DrawTarget& t) {
    ObjectRecord& o = t.object;
    const document::TextButtonStyle style(o);
    gfx::Canvas& c = pc.canvas;
    // All button drawing happens one pixel inside the effective rectangle.
    const gfx::Rect R = gfx::inflate(t.eff, -1, -1);
    c.setBkMode(gfx::BkMode::Transparent);
    // Without a custom font the button uses a fixed default face at height 10 and weight 400.
    c.selectFont(style.customFont() ? objectFont(pc, o.font)
                                    : makeFont(pc, 10, 400, 32, "MS Sans Serif"));
    // Pointer states 1 and 2 both highlight the button. Only state 2 also draws the frame pushed
    // and moves the text.
    const int state = t.runtime.pointerState;
    if (style.flat()) {
        if (state == 1 || state == 2) {
            c.fillRect(R, gfx::Brush::solid(style.highlightColour()));
            c.setTextColor(style.highlightTextColour());
        } else {
            c.setTextColor(style.textColour());
        }
        // Flat buttons draw their text left-aligned, 10 pixels in from the left and vertically
        // centred.
        gfx::Rect tr = R;
        tr.left = gfx::clampCoord(static_cast<int64_t>(tr.left) + 10);
        c.drawText(o.text, tr, gfx::dt::kSingleLine | gfx::dt::kVCenter);
        return;
    }
    const gfx::SystemMetrics& m = c.systemMetrics();
    // The face colour fills the area inside the frame's edge width, so the frame drawn by
    // drawFrameControl stays visible.
    const gfx::Rect F = gfx::inflate(R, -m.cxEdge, -m.cyEdge);
    gfx::Rect textRect = R;
    unsigned frame = gfx::dfcs::kButtonPush;
    if (state == 2) frame |= gfx::dfcs::kPushed;
    c.drawFrameControl(R, gfx::dfc::kButton, frame);
    c.fillRect(F, gfx::Brush::solid(style.faceColour()));
    if (state == 1 || state == 2) {
        c.setTextColor(0x000000);
        c.drawFocusRect(gfx::inflate(F, -3, -3));
        c.frameRect(gfx::inflate(F, -2, -2), gfx::Brush::solid(0x000000));
        // A pushed button's text moves down and right by one pixel to look pressed.
        if (state == 2) textRect = gfx::offset(textRect, 1, 1);
    }
    c.setTextColor(style.textColour());
    c.drawText(o.text, textRect, gfx::dt::kCenter | gfx::dt::kVCenter | gfx::dt::kSingleLine);
}

void paintParagraph(PaintContext& pc, DrawTarget& t) {
    ObjectRecord& o = t.object;
    const document::ParagraphStyle style(o);
    gfx::Canvas& c = pc.canvas;
    c.selectFont(objectFont(pc, o.font));
    c.setTextColor(style.textColour());
    c.setBkMode(gfx::BkMode::Transparent);
    c.setTextAlign(gfx::ta::kLeft);
    gfx::Rect area = t.eff;
    // The rightmost 15 pixels are kept for the scroll bar whether or not one is drawn.
    area.right = gfx::clampCoord(static_cast<int64_t>(area.right) - 15);
    const int64_t areaW = area.width(), areaH = area.height();
    ObjectRuntime& rt = t.runtime;
    // The line height is at least 1, so the visible-line division below never divides by zero.
    const int32_t lineHeight = std::max<int32_t>(1, c.textExtent("Wy").cy);
    // The words are wrapped again only when no layout is cached or the text area's size has
    // changed. Changing the text alone does not trigger this; it relies on layoutValid being
    // cleared.
    if (!rt.layoutValid || rt.layoutWidth != areaW || rt.layoutHeight != areaH) {
        rt.paragraphLines = layoutParagraph(
            paragraphWords(o.text), static_cast<int>(std::clamp<int64_t>(areaW, -1, 1 << 30)),
            [&c](std::string_view s) { return static_cast<int>(c.textExtent(s).cx); });
        rt.layoutValid = true;
        rt.layoutWidth = static_cast<int>(std::clamp<int64_t>(areaW, INT32_MIN, INT32_MAX));
        rt.layoutHeight = static_cast<int>(std::clamp<int64_t>(areaH, INT32_MIN, INT32_MAX));
    }
    const int total = static_cast<int>(rt.paragraphLines.size());
    const int visible = static_cast<int>(std::max<int64_t>(0, areaH / lineHeight));
    rt.paragraphFirstLine = std::clamp(rt.paragraphFirstLine, 0, std::max(0, total - visible));
    for (int k = 0; rt.paragraphFirstLine + k < total; ++k) {
        const int64_t y = area.top + static_cast<int64_t>(k) * lineHeight;
        // Drawing stops at the first line that would cross the bottom of the area, so partial
        // lines are never drawn.
        if (y + lineHeight > area.bottom) break;
        const std::string& line = rt.paragraphLines[static_cast<size_t>(rt.paragraphFirstLine + k)];
        const int64_t w = c.textExtent(line).cx;
        int64_t x = area.left + 2;
        if (style.alignment() == TextAlignment::Centre)
            x = area.left + (areaW - w) / 2 + 2;
        else if (style.alignment() == TextAlignment::Right)
            x = area.left + areaW - w - 2;
        c.textOut(gfx::clampCoord(x), gfx::clampCoord(y), line);
    }
    rt.scroll.visibleLines = visible;
    // When everything fits, no scroll bar is drawn and the remembered thumb is emptied, so the
    // pointer finds no thumb.
    if (total <= visible) {
        rt.scroll.thumb = {};
        return;
    }
    // The scroll bar right of the text area; the parts the pointer holds look pressed.
    const ParagraphScroll& held = rt.scroll;
    const gfx::Rect bar{area.right, area.top,
                        gfx::clampCoord(static_cast<int64_t>(area.right) + 15), area.bottom};
    c.fillRect(bar, gfx::Brush::solid(0xE0E0E0));
    const unsigned flat = style.flatScrollBar() ? gfx::dfcs::kFlat : 0;
    // An arrow that the pointer holds (-1 for up, 1 for down) is drawn pushed and flat. Otherwise
    // it follows the paragraph's flat style.
    auto arrowState = [&](int which) {
        return held.arrowHeld == which ? gfx::dfcs::kPushed | gfx::dfcs::kFlat : flat;
    };
    c.drawFrameControl(
        {bar.left, bar.top, bar.right, gfx::clampCoord(static_cast<int64_t>(bar.top) + 15)},
        gfx::dfc::kScroll, gfx::dfcs::kScrollUp | arrowState(-1));
    c.drawFrameControl(
        {bar.left, gfx::clampCoord(static_cast<int64_t>(bar.bottom) - 15), bar.right, bar.bottom},
        gfx::dfc::kScroll, gfx::dfcs::kScrollDown | arrowState(1));
    // The track is the bar minus the two 15-pixel arrows.
    const int64_t track = areaH - 30;
    if (track <= 0 || total == 0) return;
    // The thumb is proportional to the visible share and at least 6 pixels. For example, with a
    // track of 170 and 8 of 20 lines visible, it is 68 pixels.
    const int64_t thumbLength = std::max<int64_t>(6, track * visible / total);
    int64_t thumbTop =
        area.top + 15 +
        static_cast<int64_t>(static_cast<double>(track) * rt.paragraphFirstLine / total);
    thumbTop =
        std::clamp<int64_t>(thumbTop, area.top + 15,
                            std::max<int64_t>(area.top + 15, area.top + 15 + track - thumbLength));
    const gfx::Rect thumb{bar.left, gfx::clampCoord(thumbTop), bar.right,
                          gfx::clampCoord(thumbTop + thumbLength)};
    const gfx::Brush heldTrack = gfx::Brush::solid(0xC6C6C6);
    // A held track is shaded above the thumb for a negative value and below it for a positive one.
    if (held.trackHeld < 0)
        c.fillRect(
            {bar.left, gfx::clampCoord(static_cast<int64_t>(bar.top) + 15), bar.right, thumb.top},
            heldTrack);
    if (held.trackHeld > 0)
        c.fillRect({bar.left, thumb.bottom, bar.right,
                    gfx::clampCoord(static_cast<int64_t>(bar.bottom) - 15)},
                   heldTrack);
    unsigned thumbState = gfx::dfcs::kButtonPush | flat;
    // A flat bar draws its thumb in mono while it is being dragged.
    if (flat != 0 && held.thumbDragged) thumbState |= gfx::dfcs::kMono;
    c.drawFrameControl(thumb, gfx::dfc::kButton, thumbState);
    // Remembered in page coordinates for the pointer (a clone's copy is not the paragraph).
    if (!t.forClone) rt.scroll.thumb = thumb;
}

void paintEditBox(PaintContext& pc, DrawTarget& t) {
    ObjectRecord& o = t.object;
    const document::EditBinding box(o);
    EditBoxState& e = t.runtime.edit;
    gfx::Canvas& c = pc.canvas;
    c.selectFont(objectFont(pc, o.font));
    c.setBkMode(gfx::BkMode::Transparent);
    const int64_t left = t.eff.left, top = t.eff.top;

    // A box of fixed width keeps only the part of its text that fits.
    if (box.fixedWidth() && c.textExtent(o.text).cx > t.eff.right - left) {
        const int64_t room = static_cast<int64_t>(t.eff.right) - left;
        size_t fits = 0;
        // The longest prefix that still fits is found by growing one byte at a time until the
        // first prefix that is too wide.
        for (size_t n = 1; n <= o.text.size(); ++n) {
            if (c.textExtent(std::string_view(o.text).substr(0, n)).cx > room) break;
            fits = n;
        }
        // The object's text itself is shortened, the caret moves to its end and any selection is
        // dropped.
        o.text.resize(fits);
        e.caret = static_cast<int>(fits);
        e.anchor = -1;
    }
    // An empty box is measured as a single space so that it keeps a text height.
    const int32_t textHeight = c.textExtent(o.text.empty() ? std::string(" ") : o.text).cy;
    o.rect.bottom = gfx::clampCoord(static_cast<int64_t>(o.rect.top) + textHeight + 2);
    // A free-width box is one "M" wider than its text, leaving room for the caret after the last
    // character.
    const int64_t width = c.textExtent("M").cx + static_cast<int64_t>(c.textExtent(o.text).cx);
    gfx::Rect r{t.eff.left, t.eff.top, t.eff.right,
                gfx::clampCoord(top + c.textExtent("M").cy + 3)};
    if (!box.fixedWidth()) {
        r.right = gfx::clampCoord(left + width);
        o.rect.right = gfx::clampCoord(static_cast<int64_t>(o.rect.left) + width);
    }
    if (box.fillsBackground()) c.fillRect(r, gfx::Brush::solid(box.backgroundColour()));
    c.setTextColor(box.textColour());
    c.setTextAlign(gfx::ta::kLeft);
    c.save();
    // The text is clipped to the box, and save/restore gives the canvas back its previous clip.
    c.intersectClipRect(r);
    c.textOut(r.left, r.top, o.text);
    c.restore();
    if (!t.forClone) {
        // Only the page's own copy records that it was drawn and where its right edge lies. Clones
        // leave this state alone.
        e.drawnOnce = true;
        e.drawnRight = r.right;
    }
    // The caret and selection belong only to a focused box and are never drawn for clones.
    if (!e.focused || t.forClone) return;

    // Where a click or a drag falls in the text becomes the caret or the selection's end.
    const int32_t length = static_cast<int32_t>(o.text.size());
    auto prefixWidth = [&](int32_t n) {
        return c.textExtent(std::string_view(o.text).substr(0, static_cast<size_t>(n))).cx;
    };
    // Converts an x offset from the box's left edge into a character index. Past the text's width
    // minus 2 it returns the end; otherwise it counts characters whose prefix is narrower than x
    // plus the slack.
    auto indexAt = [&](int32_t x, int32_t slack) {
        if (x > c.textExtent(o.text).cx - 2) return length;
        int32_t n = 0;
        while (n < length && prefixWidth(n + 1) < x + slack) ++n;
        return n;
    };
    // A click gets half a "t" of slack. For example, with prefix widths 6, 12, 18 and slack 2, a
    // click at 11 puts the caret at 2. A drag uses no slack.
    if (e.pendingClickX >= 0) e.caret = indexAt(e.pendingClickX, c.textExtent("t").cx / 2);
    if (e.pendingDragX >= 0) e.anchor = indexAt(e.pendingDragX, 0);
    // Pending pointer positions are consumed once, so each click or drag moves the caret only
    // once.
    e.pendingClickX = e.pendingDragX = -1;
    e.caret = std::clamp(e.caret, 0, length);
    if (e.anchor > length) e.anchor = length;
    // An anchor that equals the caret leaves no selection.
    if (e.anchor == e.caret) e.anchor = -1;
    const int64_t caretX = left + prefixWidth(e.caret);
    if (e.anchor < 0) {
        // With no selection the caret is a one-pixel-wide inverted line over the box's height.
        c.invertRect({gfx::clampCoord(caretX), r.top, gfx::clampCoord(caretX + 1), r.bottom});
    } else {
        const int64_t anchorX = left + prefixWidth(e.anchor);
        // A selection is inverted between caret and anchor in either order.
        c.invertRect({gfx::clampCoord(std::min(caretX, anchorX)), r.top,
                      gfx::clampCoord(std::max(caretX, anchorX)), r.bottom});
    }
}

void paintPluginPlaceholder(PaintContext& pc, DrawTarget& t) {
    if (t.object.text.empty()) return;  // no plug-in named: no instance, nothing drawn
    gfx::Canvas& c = pc.canvas;
    std::string path = t.object.text;
    // The named path is shown expanded only when an expansion function is present and holds a
    // target.
    if (pc.expandPath != nullptr && *pc.expandPath) path = (*pc.expandPath)(path);
    c.selectFont(makeFont(pc, 10, 400, 32, "MS Sans Serif"));
    c.setBkMode(gfx::BkMode::Transparent);
    c.setTextColor(0x000000);
    gfx::Rect r = t.eff;
    // The message wraps at word breaks and is centred both ways within the effective rectangle.
    c.drawText("Can't find " + path, r, gfx::dt::kCenter | gfx::dt::kVCenter | gfx::dt::kWordBreak);
}

void paintFlashMissing(PaintContext& pc, DrawTarget& t) {
    gfx::Canvas& c = pc.canvas;
    c.selectFont(makeFont(pc, 10, 400, 32, "MS Sans Serif"));
    c.setBkMode(gfx::BkMode::Transparent);
    c.setTextColor(0x000000);
    gfx::Rect r = t.eff;
    // This message is drawn on one line, centred both ways.
    c.drawText("Flash Player is not installed.", r,
               gfx::dt::kCenter | gfx::dt::kVCenter | gfx::dt::kSingleLine);
}

void paintPluginStopped(PaintContext& pc, DrawTarget& t) {
    gfx::Canvas& c = pc.canvas;
    std::string path = t.object.text;
    // Unlike the placeholder, this message is drawn even when the object names no path.
    if (pc.expandPath != nullptr && *pc.expandPath) path = (*pc.expandPath)(path);
    c.selectFont(makeFont(pc, 10, 400, 32, "MS Sans Serif"));
    c.setBkMode(gfx::BkMode::Transparent);
    c.setTextColor(0x000000);
    gfx::Rect r = t.eff;
    c.drawText("The plug-in " + path + " stopped working", r,
               gfx::dt::kCenter | gfx::dt::kVCenter | gfx::dt::kWordBreak);
}

}  // namespace kvr::presentation
