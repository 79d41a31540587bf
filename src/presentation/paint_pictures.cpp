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

const gfx::Surface* PictureCache::surfaceFor(const document::Picture& picture) {
    if (picture.empty()) return nullptr;
    Entry& e = entries_[&picture];
    if (e.surface && e.data == picture.rgb.data() && e.size == picture.rgb.size() &&
        e.width == picture.width && e.height == picture.height)
        return e.surface.get();
    e.surface = std::make_unique<gfx::Surface>(picture.width, picture.height);
    e.data = picture.rgb.data();
    e.size = picture.rgb.size();
    e.width = picture.width;
    e.height = picture.height;
    if (!e.surface->valid()) return nullptr;
    const uint8_t* src = picture.rgb.data();
    gfx::Pixel* dst = e.surface->data();
    const size_t n = static_cast<size_t>(picture.width) * picture.height;
    for (size_t i = 0; i < n; ++i, src += 3)
        dst[i] = (static_cast<gfx::Pixel>(src[0]) << 16) | (static_cast<gfx::Pixel>(src[1]) << 8) |
                 src[2];
    return e.surface.get();
}

void drawPicture(PaintContext& pc, const document::Picture& picture, int x, int y, bool keyed,
                 uint32_t key) {
    const gfx::Surface* s = pc.pictures.surfaceFor(picture);
    if (s == nullptr) return;
    if (keyed)
        pc.canvas.transparentBlt(x, y, *s, key);
    else
        pc.canvas.bitBlt(x, y, s->width(), s->height(), *s, 0, 0);
}

namespace {

// Copies w×h canvas pixels at logical (x, y) into an RGB buffer (black outside the surface).
std::vector<uint8_t> capture(gfx::Canvas& c, int x, int y, int w, int h) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3, 0);
    const gfx::Surface& s = c.surface();
    const gfx::Point o = c.windowOrigin();
    for (int j = 0; j < h; ++j) {
        const int64_t sy = static_cast<int64_t>(y) + j - o.y;
        if (sy < 0 || sy >= s.height()) continue;
        const gfx::Pixel* row = s.row(static_cast<int32_t>(sy));
        const int64_t sx0 = static_cast<int64_t>(x) - o.x;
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
    return gfx::intersect(c.clipBox(), gfx::Rect{x, y, gfx::clampCoord(static_cast<int64_t>(x) + w),
                                                 gfx::clampCoord(static_cast<int64_t>(y) + h)});
}

// The rule shared by Bitmap and Video: choose the picture, clip to the object and draw it with
// the blend, the colour key or opaque.
void pictureRule(PaintContext& pc, DrawTarget& t) {
    ObjectRecord& o = t.object;
    if (o.picture(1).empty()) return;
    if (gfx::intersect(pc.canvas.clipBox(), t.eff).empty()) return;
    const document::PictureOptions options(o);
    const document::Picture& pic = options.shownPicture();
    const int x = gfx::clampCoord(static_cast<int64_t>(t.eff.left) + o.scroll.x);
    const int y = gfx::clampCoord(static_cast<int64_t>(t.eff.top) + o.scroll.y);
    pc.canvas.save();
    pc.canvas.intersectClipRect(t.eff);
    if (o.blend != 0) {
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
    // Only the visible part is captured and blended; the arithmetic is per pixel, so the
    // result is the same as blending the whole picture.
    const gfx::Rect vis = visiblePart(pc.canvas, x, y, picture.width, picture.height);
    if (vis.empty()) return;
    const int w = static_cast<int>(vis.width()), h = static_cast<int>(vis.height());
    const int ox = static_cast<int>(static_cast<int64_t>(vis.left) - x);
    const int oy = static_cast<int>(static_cast<int64_t>(vis.top) - y);
    std::vector<uint8_t> background = capture(pc.canvas, vis.left, vis.top, w, h);
    // The visible window of the picture (and of the repeating mask) as views.
    std::vector<uint8_t> part(static_cast<size_t>(w) * h * 3);
    for (int j = 0; j < h; ++j)
        std::copy_n(picture.rgb.data() + (static_cast<size_t>(oy + j) * picture.width + ox) * 3,
                    static_cast<size_t>(w) * 3, part.data() + static_cast<size_t>(j) * w * 3);
    RgbView maskView;
    std::vector<uint8_t> shiftedMask;
    if (mask != nullptr && !mask->empty()) {
        shiftedMask.resize(static_cast<size_t>(w) * h * 3);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const size_t from = (static_cast<size_t>((oy + j) % mask->height) * mask->width +
                                     (ox + i) % mask->width) *
                                    3;
                std::copy_n(mask->rgb.data() + from, 3,
                            shiftedMask.data() + (static_cast<size_t>(j) * w + i) * 3);
            }
        maskView = RgbView{w, h, shiftedMask.data()};
    }
    blendPicture(RgbSpan{w, h, background.data()}, RgbView{w, h, part.data()}, maskView, opacity,
                 keyed, key);
    drawRgb(pc.canvas, background, vis.left, vis.top, w, h);
}

void paintBitmap(PaintContext& pc, DrawTarget& t) {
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
    const int state = std::clamp(t.runtime.pointerState, 0, 2);
    const document::BitmapButtonStyle style(o);
    const document::ButtonForm form = style.form();
    if (form == document::ButtonForm::Shaped) {
        const document::Picture& sheet = o.picture(1);
        if (sheet.empty() || sheet.width <= 1 || sheet.height <= 1) return;
        if (gfx::intersect(c.clipBox(), t.eff).empty()) return;
        const int n = sheet.width / 2, m = sheet.height / 2;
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
            o.rect.right =
                gfx::clampCoord(static_cast<int64_t>(o.rect.left) + pic.width + 2 * sm.cxEdge);
            o.rect.bottom =
                gfx::clampCoord(static_cast<int64_t>(o.rect.top) + pic.height + 2 * sm.cyEdge);
        }
        const gfx::Rect r{
            t.eff.left, t.eff.top,
            gfx::clampCoord(t.eff.left + (static_cast<int64_t>(o.rect.right) - o.rect.left)),
            gfx::clampCoord(t.eff.top + (static_cast<int64_t>(o.rect.bottom) - o.rect.top))};
        c.drawFrameControl(r, gfx::dfc::kButton,
                           gfx::dfcs::kButtonPush | (state == 2 ? gfx::dfcs::kPushed : 0));
        const gfx::Rect face = gfx::inflate(r, -sm.cxEdge, -sm.cyEdge);
        if (state != 0) c.frameRect(gfx::inflate(face, 1, 1), gfx::Brush::solid(0x000000));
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
    cells.ensure(shape.columns(), shape.rows(), shape.initialValue());
    if (cells.empty() || shape.cellPicture(1).empty()) return;
    const int64_t w1 = shape.cellWidth(), h1 = shape.cellHeight();
    const gfx::Rect clip = pc.canvas.clipBox();
    for (int r = 0; r < cells.rows(); ++r) {
        const int64_t y = t.eff.top + r * h1;
        if (y >= clip.bottom) break;
        if (y + h1 <= clip.top) continue;
        for (int col = 0; col < cells.columns(); ++col) {
            const int64_t x = t.eff.left + col * w1;
            if (x >= clip.right) break;
            if (x + w1 <= clip.left) continue;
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
    if (gif.currentFrame() >= gif.frameCount() || gif.currentFrame() < 0) gif.setCurrentFrame(0);
    const int frame = std::min(gif.currentFrame(), animation->frameCount() - 1);
    const GifAnimation::Transparency mode = gif.ownTransparency() ? GifAnimation::Transparency::Own
                                            : gif.keyed() ? GifAnimation::Transparency::Keyed
                                                          : GifAnimation::Transparency::Opaque;
    animation->draw(pc.canvas, t.eff.left, t.eff.top, frame, mode, gif.keyColour());
}

}  // namespace kvr::presentation
