// The repaint pipeline: page colour, background (once, tiled, or borrowed from the master page
// or the first page), the master page's objects, the page's objects, the master layer's
// objects, the project's border; clones draw the object they name at their own place.
#include "gfx/canvas.h"
#include "presentation/application_windows.h"
#include "presentation/browser_objects.h"
#include "presentation/effect_objects.h"
#include "presentation/flash_exchange.h"
#include "presentation/list_boxes.h"
#include "presentation/metafile_objects.h"
#include "presentation/painters.h"
#include "presentation/panorama_viewer.h"
#include "presentation/plugin_exchange.h"
#include "presentation/presenter.h"
#include "presentation/video_objects.h"

namespace kvr::presentation {

namespace {

PaintContext contextFor(gfx::Canvas& canvas, Stage& stage, PresenterServices& services,
                        PictureCache& pictures, VideoObjects* videos = nullptr) {
    return PaintContext{canvas, stage, services.fonts, pictures, &services.expandPath, videos};
}

// The object a clone draws: the one its text names, unless that is the clone itself or
// another clone.
ObjectRecord* cloneSource(Stage& stage, ObjectRecord& clone) {
    ObjectRecord* referenced = stage.findObject(clone.text);
    if (referenced == nullptr || referenced == &clone || referenced->isClone != 0) return nullptr;
    return referenced;
}

// A clone has the width and height of the object it draws, at its own top-left.
void takeSize(ObjectRecord& clone, const ObjectRecord& referenced) {
    const int64_t width = static_cast<int64_t>(referenced.rect.right) - referenced.rect.left;
    const int64_t height = static_cast<int64_t>(referenced.rect.bottom) - referenced.rect.top;
    clone.rect.right = gfx::clampCoord(clone.rect.left + width);
    clone.rect.bottom = gfx::clampCoord(clone.rect.top + height);
}

// Fills `area` except `hole` (which lies inside it, or is empty).
void fillAround(gfx::Canvas& canvas, const gfx::Rect& area, const gfx::Rect& hole,
                const gfx::Brush& brush) {
    if (hole.empty()) {
        canvas.fillRect(area, brush);
        return;
    }
    canvas.fillRect({area.left, area.top, area.right, hole.top}, brush);
    canvas.fillRect({area.left, hole.bottom, area.right, area.bottom}, brush);
    canvas.fillRect({area.left, hole.top, hole.left, hole.bottom}, brush);
    canvas.fillRect({hole.right, hole.top, area.right, hole.bottom}, brush);
}

}  // namespace

gfx::Rect Presenter::paint(gfx::Surface& frame) {
    const gfx::Rect area = invalid_;
    invalid_ = {};
    if (area.empty()) return {};
    paintArea(frame, area);
    return area;
}

void Presenter::paintArea(gfx::Surface& frame, const gfx::Rect& area) {
    Page* page = stage_.currentPage();
    if (page == nullptr || !frame.valid()) return;
    const document::Settings& settings = project().settings;
    gfx::Canvas canvas(frame);
    canvas.intersectClipRect(area);
    if (canvas.clipBox().empty()) return;
    const gfx::Rect client = frame.bounds();
    const gfx::Size pageSize{settings.windowWidth, settings.windowHeight};
    if (settings.seeThrough == 0) {
        Page* source = page;
        if (page->useMasterBackground != 0) source = &stage_.masterPage();
        if (source->useFirstPageBackground != 0 && stage_.firstPage() != nullptr)
            source = stage_.firstPage();
        const gfx::Surface* picture =
            source->hasPicture ? pictures_->surfaceFor(source->background) : nullptr;
        // The page colour shows only where the background picture does not cover it.
        fillAround(canvas, client, gfx::intersect(client, backgroundCover(*source, picture)),
                   gfx::Brush::solid(page->backgroundColor));
        drawBackground(canvas, *source, picture, pageSize);
    }
    drawLayer(canvas, stage_.masterPage());
    drawLayer(canvas, *page);
    drawLayer(canvas, stage_.masterLayer());
    panoramaViewer_->paint(canvas);
    videos_->paintOverlay(canvas);
    if (settings.drawBorder != 0) {
        canvas.selectPen(gfx::Pen{gfx::PenStyle::Solid, 1, 0x000000});
        canvas.moveTo(client.left, client.top);
        canvas.lineTo(client.right - 1, client.top);
        canvas.lineTo(client.right - 1, client.bottom - 1);
        canvas.lineTo(client.left, client.bottom - 1);
        canvas.lineTo(client.left, client.top);
    }
}

gfx::Rect Presenter::backgroundCover(const Page& page, const gfx::Surface* picture) {
    if (!page.hasPicture || page.tilePicture != 0 || picture == nullptr) return {};
    return {0, 0, picture->width(), picture->height()};
}

void Presenter::drawBackground(gfx::Canvas& canvas, const Page& page, const gfx::Surface* picture,
                               gfx::Size pageSize) {
    if (picture == nullptr) {
        canvas.fillRect({0, 0, pageSize.cx, pageSize.cy}, gfx::Brush::solid(page.backgroundColor));
        return;
    }
    if (page.tilePicture == 0) {
        canvas.bitBlt(0, 0, picture->width(), picture->height(), *picture, 0, 0);
        return;
    }
    const int64_t tw = picture->width(), th = picture->height();
    const int64_t columns = (tw + pageSize.cx + 1) / tw;
    const int64_t rows = (th + pageSize.cy + 1) / th;
    // The tiled area reaches to whole tiles past the page. A small picture is first repeated into
    // a tile of at least kMinTileSide pixels a side, so a page of one-pixel tiles is not millions
    // of blits; only the tiles the clip reaches are drawn.
    constexpr int64_t kMinTileSide = 64;
    const int64_t areaWidth = columns * tw, areaHeight = rows * th;
    const gfx::Surface* tile = picture;
    gfx::Surface repeated;
    const int64_t across = (kMinTileSide + tw - 1) / tw, down = (kMinTileSide + th - 1) / th;
    // Built again on every repaint, so kept small (at most 64 K pixels).
    if ((across > 1 || down > 1) && tw * across * th * down <= (int64_t{1} << 16)) {
        repeated = gfx::Surface(static_cast<int32_t>(tw * across), static_cast<int32_t>(th * down));
        gfx::Canvas onTile(repeated);
        for (int64_t j = 0; j < down; ++j)
            for (int64_t i = 0; i < across; ++i)
                onTile.bitBlt(static_cast<int32_t>(i * tw), static_cast<int32_t>(j * th),
                              picture->width(), picture->height(), *picture, 0, 0);
        tile = &repeated;
    }
    const int64_t bw = tile->width(), bh = tile->height();
    const gfx::Rect clip = canvas.clipBox();
    const int64_t top = std::max<int64_t>(clip.top, 0), left = std::max<int64_t>(clip.left, 0);
    const int64_t bottom = std::min<int64_t>(clip.bottom, areaHeight);
    const int64_t right = std::min<int64_t>(clip.right, areaWidth);
    for (int64_t y = top / bh * bh; y < bottom; y += bh)
        for (int64_t x = left / bw * bw; x < right; x += bw)
            canvas.bitBlt(gfx::clampCoord(x), gfx::clampCoord(y),
                          static_cast<int32_t>(std::min(bw, areaWidth - x)),
                          static_cast<int32_t>(std::min(bh, areaHeight - y)), *tile, 0, 0);
    const gfx::Brush white = gfx::Brush::solid(0xFFFFFF);
    const int64_t pw = pageSize.cx, ph = pageSize.cy;
    canvas.fillRect({0, gfx::clampCoord(ph + 1), gfx::clampCoord(pw + 1), gfx::clampCoord(ph + th)},
                    white);
    canvas.fillRect(
        {gfx::clampCoord(pw + 1), 0, gfx::clampCoord(pw + tw), gfx::clampCoord(ph + th)}, white);
}

void Presenter::drawLayer(gfx::Canvas& canvas, Page& page) {
    // Objects are drawn by index: a painter never adds objects, but indices stay valid anyway.
    // The repainted area's bounding box passes over most objects of a small repaint with four
    // comparisons, before any other test (drawObject's own test against the clip gives the
    // same answer for them, only dearer).
    const gfx::Rect box = canvas.clipBox();
    for (size_t i = 0; i < page.objects.size(); ++i) {
        ObjectRecord& object = page.objects[i];
        if (object.isClone == 0) {
            const document::Rect& r = object.rect;
            const bool outside = object.kind != KIND_PLUGIN && r.right > r.left &&
                                 r.bottom > r.top &&
                                 (r.right <= box.left || r.left >= box.right ||
                                  r.bottom <= box.top || r.top >= box.bottom);
            if (!outside) drawObject(canvas, object, 0, 0, false);
            continue;
        }
        if (object.hidden != 0) continue;
        ObjectRecord* referenced = cloneSource(stage_, object);
        if (referenced == nullptr) continue;
        takeSize(object, *referenced);
        const int32_t savedHidden = referenced->hidden;
        const int32_t savedClone = referenced->isClone;
        referenced->hidden = 0;
        referenced->isClone = 1;
        drawObject(canvas, *referenced,
                   gfx::clampCoord(static_cast<int64_t>(object.rect.left) - referenced->rect.left),
                   gfx::clampCoord(static_cast<int64_t>(object.rect.top) - referenced->rect.top),
                   true);
        referenced->hidden = savedHidden;
        referenced->isClone = savedClone;
        // A referenced Text object sized itself while drawing; the clone takes that size.
        takeSize(object, *referenced);
    }
}

namespace {

// A plug-in draws itself; one whose library is missing or was stopped says so in its rectangle.
void drawPlugin(PluginHost* host, PaintContext& pc, DrawTarget& target) {
    if (host == nullptr) {
        paintPluginPlaceholder(pc, target);
        return;
    }
    switch (host->status(target.object)) {
    case PluginStatus::None: break;
    case PluginStatus::Loaded:
        if (PluginInstance* plugin = host->instance(target.object))
            plugin->draw(pc.canvas, gfx::normalized(target.eff));
        break;
    case PluginStatus::NotLoaded: paintPluginPlaceholder(pc, target); break;
    case PluginStatus::Stopped: paintPluginStopped(pc, target); break;
    }
}

}  // namespace

void Presenter::drawObject(gfx::Canvas& canvas, ObjectRecord& object, int dx, int dy,
                           bool forClone) {
    const gfx::Rect eff = gfx::offset(
        gfx::Rect{object.rect.left, object.rect.top, object.rect.right, object.rect.bottom}, dx,
        dy);
    // A plug-in decides about its own visibility, so the hidden and shown flags are not tested
    // for it: one whose library did not load is reported as missing either way. Every other
    // object outside the repainted area is passed over before any drawing set-up. Text sizes
    // itself from its own text; the rectangle test uses the stored size, which drawing keeps up
    // to date.
    if (object.kind != KIND_PLUGIN) {
        if (object.hidden != 0 || object.shown == 0) return;
        if (!eff.empty() && !canvas.rectVisible(gfx::normalized(eff))) return;
    }
    PaintContext pc = contextFor(canvas, stage_, services_, *pictures_, videos_.get());
    DrawTarget target{object, stage_.runtime(object), eff, forClone};
    canvas.save();
    if (object.kind == KIND_PLUGIN) {
        drawPlugin(services_.plugins, pc, target);
        canvas.restore();
        return;
    }
    switch (object.kind) {
    case KIND_TEXT: paintText(pc, target); break;
    case KIND_RECTANGLE: paintRectangle(pc, target); break;
    case KIND_BITMAP: paintBitmap(pc, target); break;
    case KIND_BITMAP_BUTTON: paintBitmapButton(pc, target); break;
    case KIND_LINE: paintLine(pc, target); break;
    case KIND_ELLIPSE: paintEllipse(pc, target); break;
    case KIND_TEXT_BUTTON: paintTextButton(pc, target); break;
    case KIND_VIDEO: paintVideoPoster(pc, target); break;
    case KIND_POLYGON: paintPolygon(pc, target); break;
    case KIND_PARAGRAPH: paintParagraph(pc, target); break;
    case KIND_MATRIX: paintMatrix(pc, target); break;
    case KIND_ANIMATED_GIF: paintAnimatedGif(pc, target); break;
    case KIND_EDIT_BOX: paintEditBox(pc, target); break;
    case KIND_EFFECT: paintEffect(pc, target, effectRandom()); break;
    case KIND_METAFILE: paintMetafile(pc, target); break;
    case KIND_AUDIO_VISUALIZATION: paintVisualization(pc, target); break;
    case KIND_APPLICATION_WINDOW:
        paintAppWindowPanel(pc, target);
        appWindows_->paintHost(canvas, object);
        break;
    case KIND_LIST_BOX:
        if (!forClone) listBoxes_->paint(pc, object, eff);
        break;
    case KIND_FLASH:
        if (services_.flash != nullptr && services_.flash->missing(object))
            paintFlashMissing(pc, target);
        else if (services_.flash != nullptr && !forClone)
            if (FlashControl* control = services_.flash->control(object)) {
                const gfx::Rect r = gfx::normalized(eff);
                control->drawPicture(canvas, r.left, r.top, r.right - r.left, r.bottom - r.top);
            }
        break;
    case KIND_BROWSER:
        if (!forClone) browsers_->paint(pc, object, eff);
        break;
    default: break;  // hot spots, groups, scripts, hosted windows: nothing drawn here
    }
    canvas.restore();
}

gfx::Size Presenter::measureText(const document::Font& font, std::string_view text) {
    gfx::Surface probe(1, 1);
    gfx::Canvas canvas(probe);
    PaintContext pc = contextFor(canvas, stage_, services_, *pictures_);
    canvas.selectFont(objectFont(pc, font));
    return canvas.textExtent(text);
}

void Presenter::measureObject(ObjectRecord& object) {
    gfx::Surface probe(1, 1);
    gfx::Canvas canvas(probe);
    PaintContext pc = contextFor(canvas, stage_, services_, *pictures_);
    if (object.isClone == 0) {
        measureTextObject(pc, object);
        return;
    }
    // A clone is laid out as the object it draws; its own record is never drawn, whatever its
    // kind and text. A hidden clone is not laid out and keeps its rectangle.
    if (object.hidden != 0) return;
    ObjectRecord* referenced = cloneSource(stage_, object);
    if (referenced == nullptr) return;
    measureTextObject(pc, *referenced);
    takeSize(object, *referenced);
}

}  // namespace kvr::presentation
