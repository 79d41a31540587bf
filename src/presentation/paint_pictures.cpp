// Drawing rules of the picture kinds: Bitmaps (with colour key, second picture, blending and a
// filled background), Video posters, Bitmap buttons in their three forms, Matrices and the frames
// of Animated GIFs.
#include <algorithm>

#include "document/object_views.h"
#include "presentation/animated_gifs.h"
#include "presentation/gif_decoder.h"
#include "presentation/painters.h"
#include "presentation/picture_math.h"
#include "presentation/video_objects.h"

namespace kvr::presentation {

// The cache entry is keyed by the Picture's address. The converted surface is reused only while
// the pixel buffer's address and length and the picture's width and height all match the values
// stored with it. A change to any of them rebuilds the surface. An empty picture gives nullptr and
// makes no entry.
const gfx::Surface* PictureCache::surfaceFor(const document::Picture& picture) {
    if (picture.empty()) return nullptr;
    // The first lookup for a picture creates its entry with an empty surface, so the test below
    // fails and the entry is filled.
    Entry& e = entries_[&picture];
    if (e.surface && e.data == picture.rgb.data() && e.size == picture.rgb.size() &&
        e.width == picture.width && e.height == picture.height)
        return e.surface.get();
    e.surface = std::make_unique<gfx::Surface>(picture.width, picture.height);
    e.data = picture.rgb.data();
    e.size = picture.rgb.size();
    e.width = picture.width;
    e.height = picture.height;
    // When the surface cannot be created, the caller gets nullptr and draws nothing. The stored
    // fields still describe this picture.
    if (!e.surface->valid()) return nullptr;
    const uint8_t* src = picture.rgb.data();
    gfx::Pixel* dst = e.surface->data();
    const size_t n = static_cast<size_t>(picture.width) * picture.height;
    // Each source pixel is three bytes in red, green, blue order, packed with red in bits 16–23
    // and blue in the low byte. For example, bytes 0x12, 0x34, 0x56 become 0x123456.
    for (size_t i = 0; i < n; ++i, src += 3)
        dst[i] = (static_cast<gfx::Pixel>(src[0]) << 16) | (static_cast<gfx::Pixel>(src[1]) << 8) |
                 src[2];
    return e.surface.get();
}

// Looks for a table whose opacity is exactly equal; floating values must match bit for bit.
// Otherwise it fills one of at most four slots, cycling through them by nextBlend_, so recent
// opacities survive between repaints.
const std::vector<uint8_t>& PictureCache::blendTable(double o) {
    for (const BlendTable& b : blends_)
        if (b.opacity == o) return b.table;
    constexpr size_t kKept = 4;
    if (blends_.size() < kKept) blends_.emplace_back();
    BlendTable& b = blends_[nextBlend_++ % blends_.size()];
    b.opacity = o;
    // The table is indexed by destination*256 + picture value. Each entry is truncated (1−o)·d +
    // o·p. For example, o = 0.5, d = 100 and p = 201 give 50 + 100.5 = 150.5, which is stored as
    // 150.
    b.table.resize(256 * 256);
    // The two weighted rows are computed once per value, so each of the 65536 entries needs only
    // one addition.
    double keep[256], take[256];
    for (int v = 0; v < 256; ++v) {
        keep[v] = (1.0 - o) * v;
        take[v] = o * v;
    }
    for (int d = 0; d < 256; ++d)
        for (int p = 0; p < 256; ++p)
            b.table[static_cast<size_t>(d) * 256 + p] =
                static_cast<uint8_t>(static_cast<int>(keep[d] + take[p]));
    return b.table;
}

void drawPicture(PaintContext& pc, const document::Picture& picture, int x, int y, bool keyed,
                 uint32_t key) {
    const gfx::Surface* s = pc.pictures.surfaceFor(picture);
    if (s == nullptr) return;
    // A keyed picture lets the canvas skip pixels equal to key. Otherwise the whole surface is
    // copied opaque.
    if (keyed)
        pc.canvas.transparentBlt(x, y, *s, key);
    else
        pc.canvas.bitBlt(x, y, s->width(), s->height(), *s, 0, 0);
}

namespace {

// Copies w×h canvas pixels at logical (x, y) into an RGB buffer (black outside the surface).
std::vector<uint8_t> capture(gfx::Canvas& c, int x, int y, int w, int h) {
    // The buffer starts zeroed, so any row or column that falls outside the device surface stays
    // black.
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3, 0);
    const gfx::Surface& s = c.surface();
    const gfx::Point o = c.windowOrigin();
    for (int j = 0; j < h; ++j) {
        // Logical coordinates become device rows by subtracting the window origin. This is done in
        // 64 bits so that large coordinates cannot overflow.
        const int64_t sy = static_cast<int64_t>(y) + j - o.y;
        if (sy < 0 || sy >= s.height()) continue;
        const gfx::Pixel* row = s.row(static_cast<int32_t>(sy));
        const int64_t sx0 = static_cast<int64_t>(x) - o.x;
        // Limits columns to the surface. For example, x = −5 with origin 0 and w = 10 gives sx0 =
        // −5 and from = 5, so the first five columns stay black.
        const int64_t from = std::max<int64_t>(0, -sx0), to = std::min<int64_t>(w, s.width() - sx0);
        uint8_t* d = out.data() + static_cast<size_t>(j) * w * 3;
        for (int64_t i = from; i < to; ++i) {
            const gfx::Pixel p = row[sx0 + i];
            d[i * 3] = (p >> 16) & 0xFF;
            d[i * 3 + 1] = (p >> 8) & 0xFF;
            d[i * 3 + 2] = p & 0xFF;
        }
    }
    return out;
}

void drawRgb(gfx::Canvas& c, const std::vector<uint8_t>& rgb, int x, int y, int w, int h) {
    gfx::Surface s(w, h);
    // If the temporary surface cannot be made, nothing is drawn.
    if (!s.valid()) return;
    const uint8_t* src = rgb.data();
    gfx::Pixel* dst = s.data();
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i, src += 3)
        dst[i] = (static_cast<gfx::Pixel>(src[0]) << 16) | (static_cast<gfx::Pixel>(src[1]) << 8) |
                 src[2];
    c.bitBlt(x, y, w, h, s, 0, 0);
}

// The part of a w×h picture at (x, y) that the clip lets through, or an empty rectangle.
gfx::Rect visiblePart(gfx::Canvas& c, int x, int y, int w, int h) {
    // Right and bottom are summed in 64 bits and clamped, so a huge position plus size cannot wrap
    // before the intersection.
    return gfx::intersect(c.clipBox(), gfx::Rect{x, y, gfx::clampCoord(static_cast<int64_t>(x) + w),
                                                 gfx::clampCoord(static_cast<int64_t>(y) + h)});
}

// The rule shared by Bitmap and Video: choose the picture, clip to the object and draw it with
// the blend, the colour key or opaque.
void pictureRule(PaintContext& pc, DrawTarget& t) {
    ObjectRecord& o = t.object;
    // Nothing is drawn unless picture 1 exists, whichever picture the options then choose to show.
    if (o.picture(1).empty()) return;
    if (gfx::intersect(pc.canvas.clipBox(), t.eff).empty()) return;
    const document::PictureOptions options(o);
    const document::Picture& pic = options.shownPicture();
    // The scroll offset moves the picture inside the object. The clip set next keeps any
    // scrolled-out part from drawing outside t.eff.
    const int x = gfx::clampCoord(static_cast<int64_t>(t.eff.left) + o.scroll.x);
    const int y = gfx::clampCoord(static_cast<int64_t>(t.eff.top) + o.scroll.y);
    // Save and restore bracket the clip change, so objects painted later are not clipped to this
    // one.
    pc.canvas.save();
    pc.canvas.intersectClipRect(t.eff);
    if (o.blend != 0) {
        // Picture 3, when present, acts as a per-pixel opacity mask for the blend.
        const document::Picture* mask = o.picture(3).empty() ? nullptr : &o.picture(3);
        drawBlended(pc, pic, mask, x, y, o.opacity, options.keyed(), options.keyColour());
    } else {
        drawPicture(pc, pic, x, y, options.keyed(), options.keyColour());
    }
    pc.canvas.restore();
}

}  // namespace

void drawBlended(PaintContext& pc, const document::Picture& picture, const document::Picture* mask,
                 int x, int y, double opacity, bool keyed, uint32_t key) {
    if (picture.empty()) return;
    // Only the visible part is blended, in place, span by span through the clip; the
    // arithmetic is blendPicture's, per pixel, so the result is the same as blending the whole
    // picture over a capture of the page and copying it back.
    const gfx::Rect vis = visiblePart(pc.canvas, x, y, picture.width, picture.height);
    if (vis.empty()) return;
    // ox and oy are where the visible part starts inside the picture. Rows and columns before them
    // are clipped away.
    const int64_t ox = static_cast<int64_t>(vis.left) - x;
    const int64_t oy = static_cast<int64_t>(vis.top) - y;
    double o = std::clamp(opacity, 0.0, 1.0);
    if (!(o == o)) o = 0.0;  // NaN from a damaged record counts as fully transparent
    const bool useMask = mask != nullptr && !mask->empty();
    // Without a mask every pixel has the same weight: each channel is looked up in the table
    // of that opacity (kept between repaints), which holds exactly what the arithmetic gives.
    const uint8_t* table = useMask ? nullptr : pc.pictures.blendTable(o).data();
    // The key is read with red in the low byte, the opposite order to the packed pixels, which
    // hold red in bits 16–23.
    const uint8_t kr = key & 0xFF, kg = (key >> 8) & 0xFF, kb = (key >> 16) & 0xFF;
    gfx::Surface& surface = pc.canvas.surface();
    const gfx::Point origin = pc.canvas.windowOrigin();
    const gfx::Region& clip = pc.canvas.effectiveClip();
    const int64_t devLeft = static_cast<int64_t>(vis.left) - origin.x;
    for (int64_t j = 0; j < vis.height(); ++j) {
        const int64_t devY = static_cast<int64_t>(vis.top) + j - origin.y;
        // Rows outside the device surface are skipped, even when the clip would let them through.
        if (devY < 0 || devY >= surface.height()) continue;
        const uint8_t* row =
            picture.rgb.data() + (static_cast<size_t>(oy + j) * picture.width + ox) * 3;
        // The mask is tiled. Its row is the picture row modulo the mask height, and its column is
        // taken modulo the mask width below, so a smaller mask repeats across the picture.
        const uint8_t* maskRow =
            useMask
                ? mask->rgb.data() + static_cast<size_t>((oy + j) % mask->height) * mask->width * 3
                : nullptr;
        gfx::Pixel* out = surface.row(static_cast<int32_t>(devY));
        // forEachSpan hands back device column ranges [a, b) on this row that lie both inside the
        // clip and inside the visible part. Only those pixels are touched.
        clip.forEachSpan(
            static_cast<int32_t>(devY), devLeft, devLeft + vis.width(), [&](int32_t a, int32_t b) {
                if (!useMask) {
                    for (int32_t dx = a; dx < b; ++dx) {
                        const uint8_t* p = row + (dx - devLeft) * 3;
                        const gfx::Pixel d = out[dx];
                        // A pixel of the key colour leaves the destination as it is, apart from
                        // clearing the bits above 24.
                        if (keyed && p[0] == kr && p[1] == kg && p[2] == kb) {
                            out[dx] = d & 0xFFFFFF;
                            continue;
                        }
                        // Each channel is looked up with the destination value as the row and the
                        // picture value as the column.
                        out[dx] =
                            (static_cast<gfx::Pixel>(table[((d >> 16) & 0xFF) * 256 + p[0]])
                             << 16) |
                            (static_cast<gfx::Pixel>(table[((d >> 8) & 0xFF) * 256 + p[1]]) << 8) |
                            table[(d & 0xFF) * 256 + p[2]];
                    }
                    return;
                }
                for (int32_t dx = a; dx < b; ++dx) {
                    const int64_t i = dx - devLeft;
                    const uint8_t* p = row + i * 3;
                    const gfx::Pixel d = out[dx];
                    if (keyed && p[0] == kr && p[1] == kg && p[2] == kb) {
                        out[dx] = d & 0xFFFFFF;
                        continue;
                    }
                    const int dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
                    // Only the mask's first byte, the red channel, gives the weight.
                    const double m = maskRow[((ox + i) % mask->width) * 3];
                    // For example, opacity 0.5 with mask 255 gives w = 0.5, and with mask 128
                    // gives about 0.251. Mask 0 leaves the destination unchanged.
                    const double w = std::min(1.0, o * m / 255.0);
                    const int r = static_cast<int>((1.0 - w) * dr + w * p[0]);
                    const int g = static_cast<int>((1.0 - w) * dg + w * p[1]);
                    const int bl = static_cast<int>((1.0 - w) * db + w * p[2]);
                    out[dx] = (static_cast<gfx::Pixel>(static_cast<uint8_t>(r)) << 16) |
                              (static_cast<gfx::Pixel>(static_cast<uint8_t>(g)) << 8) |
                              static_cast<uint8_t>(bl);
                }
            });
    }
}

void paintBitmap(PaintContext& pc, DrawTarget& t) {
    // The fill goes first, so keyed or blended pixels of the picture show the fill colour beneath
    // them.
    if (t.object.fillBackground != 0)
        pc.canvas.fillRect(t.eff, gfx::Brush::solid(t.object.fillColour));
    pictureRule(pc, t);
}

void paintVideoPoster(PaintContext& pc, DrawTarget& t) {
    // A player that shows its picture covers the object; otherwise the poster shows. A video
    // shaped by its mask covers only the shape: the poster is drawn beneath it.
    const bool masked = pc.videos != nullptr && pc.videos->masked(t.object);
    if (pc.videos != nullptr && !masked && pc.videos->paintFrame(pc, t)) return;
    if (!t.object.picture(1).empty()) pictureRule(pc, t);
    if (masked) pc.videos->paintFrame(pc, t);
}

void paintBitmapButton(PaintContext& pc, DrawTarget& t) {
    ObjectRecord& o = t.object;
    gfx::Canvas& c = pc.canvas;
    // Pointer states outside 0–2 are clamped. State 2 is drawn as pushed, and any state other than
    // 0 gets the black frame and the focus rectangle.
    const int state = std::clamp(t.runtime.pointerState, 0, 2);
    const document::BitmapButtonStyle style(o);
    const document::ButtonForm form = style.form();
    if (form == document::ButtonForm::Shaped) {
        const document::Picture& sheet = o.picture(1);
        // A shaped sheet is split in half each way. Sheets 1 pixel wide or high are rejected
        // because a half would be empty.
        if (sheet.empty() || sheet.width <= 1 || sheet.height <= 1) return;
        if (gfx::intersect(c.clipBox(), t.eff).empty()) return;
        const int n = sheet.width / 2, m = sheet.height / 2;
        // The button's n×m area is captured from the canvas and composed in place for the state.
        // The result is copied back only if the composition succeeds.
        std::vector<uint8_t> background = capture(c, t.eff.left, t.eff.top, n, m);
        if (!composeShapedButton(RgbSpan{n, m, background.data()},
                                 RgbView{sheet.width, sheet.height, sheet.rgb.data()}, state))
            return;
        drawRgb(c, background, t.eff.left, t.eff.top, n, m);
        return;
    }
    if (form == document::ButtonForm::PushButton) {
        const document::Picture& pic = o.picture(1);
        const gfx::SystemMetrics& sm = c.systemMetrics();
        if (!pic.empty()) {
            // Painting resizes the stored object rectangle to the picture plus one edge on each
            // side. For example, a 32×20 picture with 2-pixel edges gives 36×24.
            o.rect.right =
                gfx::clampCoord(static_cast<int64_t>(o.rect.left) + pic.width + 2 * sm.cxEdge);
            o.rect.bottom =
                gfx::clampCoord(static_cast<int64_t>(o.rect.top) + pic.height + 2 * sm.cyEdge);
        }
        // The frame sits at the effective position but takes its size from the object rectangle
        // just adjusted.
        const gfx::Rect r{
            t.eff.left, t.eff.top,
            gfx::clampCoord(t.eff.left + (static_cast<int64_t>(o.rect.right) - o.rect.left)),
            gfx::clampCoord(t.eff.top + (static_cast<int64_t>(o.rect.bottom) - o.rect.top))};
        c.drawFrameControl(r, gfx::dfc::kButton,
                           gfx::dfcs::kButtonPush | (state == 2 ? gfx::dfcs::kPushed : 0));
        const gfx::Rect face = gfx::inflate(r, -sm.cxEdge, -sm.cyEdge);
        if (state != 0) c.frameRect(gfx::inflate(face, 1, 1), gfx::Brush::solid(0x000000));
        // When pushed, the picture moves one pixel right and down to look pressed.
        const int shift = state == 2 ? 1 : 0;
        drawPicture(pc, pic, face.left + shift, face.top + shift, false, 0);
        if (state != 0) {
            c.setTextColor(0x000000);
            c.drawFocusRect(gfx::inflate(r, -3, -3));
        }
        return;
    }
    // Three pictures, one per state.
    const document::Point at = style.stateOffset(state);
    drawPicture(pc, style.statePicture(state),
                gfx::clampCoord(static_cast<int64_t>(t.eff.left) + at.x),
                gfx::clampCoord(static_cast<int64_t>(t.eff.top) + at.y), style.stateKeyed(state),
                style.stateKeyColour(state));
}

void paintMatrix(PaintContext& pc, DrawTarget& t) {
    const document::MatrixShape shape(t.object);
    MatrixCells& cells = t.runtime.cells;
    // The cell store is sized to the shape's columns and rows before any cell is read, with new
    // cells given the initial value.
    cells.ensure(shape.columns(), shape.rows(), shape.initialValue());
    if (cells.empty() || shape.cellPicture(1).empty()) return;
    const int64_t w1 = shape.cellWidth(), h1 = shape.cellHeight();
    const gfx::Rect clip = pc.canvas.clipBox();
    for (int r = 0; r < cells.rows(); ++r) {
        // Rows go downward, so once a row starts at or below the clip bottom, none of the later
        // rows can show. Rows above the clip are skipped.
        const int64_t y = t.eff.top + r * h1;
        if (y >= clip.bottom) break;
        if (y + h1 <= clip.top) continue;
        for (int col = 0; col < cells.columns(); ++col) {
            // For example, with eff.left 100 and cells 16 wide, column index 2 starts at x = 132.
            const int64_t x = t.eff.left + col * w1;
            if (x >= clip.right) break;
            if (x + w1 <= clip.left) continue;
            // Cells are addressed from 1. A value outside 1–3 leaves its cell undrawn.
            const int value = cells.get(col + 1, r + 1);
            if (value < 1 || value > 3) continue;
            drawPicture(pc, shape.cellPicture(value), gfx::clampCoord(x), gfx::clampCoord(y),
                        shape.cellKeyed(value), shape.cellKeyColour(value));
        }
    }
}

void paintAnimatedGif(PaintContext& pc, DrawTarget& t) {
    ObjectRecord& o = t.object;
    GifAnimation* animation = animationOf(o, t.runtime);
    const document::BasicAnimation gif(o);
    if (animation == nullptr || gif.frameCount() <= 0) return;
    // A current frame outside the document's count is reset to 0 in the object itself.
    if (gif.currentFrame() >= gif.frameCount() || gif.currentFrame() < 0) gif.setCurrentFrame(0);
    // The frame is also limited to the decoded animation's count, which can differ from the
    // document's count.
    const int frame = std::min(gif.currentFrame(), animation->frameCount() - 1);
    // The GIF's own transparency takes precedence over the colour key. Without either, the frame
    // is drawn opaque.
    const GifAnimation::Transparency mode = gif.ownTransparency() ? GifAnimation::Transparency::Own
                                            : gif.keyed() ? GifAnimation::Transparency::Keyed
                                                          : GifAnimation::Transparency::Opaque;
    animation->draw(pc.canvas, t.eff.left, t.eff.top, frame, mode, gif.keyColour());
}

}  // namespace kvr::presentation
