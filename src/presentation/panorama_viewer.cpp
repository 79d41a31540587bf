/*
 * Shows a JPEG panorama inside the rectangle of a page's first Image viewer object and turns it
 * while the button is held. pageEntered clears the previous viewer with destroy, records the
 * object and its band, then load decodes the file into a surface and hands it to Panorama::load.
 * pointerDown starts the turning timer or runs the band's target script, and pointerMove sets the
 * speeds from the pointer's offset to the press point. Each timer tick turns the panorama and
 * marks the cached view dirty, and paint recomputes that view only when dirty before blitting it.
 * pointerUp, destroy or a tick after release stops the timer.
 */
#include "presentation/panorama_viewer.h"

#include <cstdlib>

#include "base/ascii.h"
#include "gfx/font.h"
#include "image/image_io.h"
#include "platform/event_log.h"
#include "platform/event_loop.h"
#include "platform/message_box.h"
#include "presentation/presenter.h"

namespace kvr::presentation {

namespace {

// The turning timer's interval, passed to setTimer on each press that starts a drag.
constexpr uint32_t kTurnPeriodMs = 50;
// Pointer moves within this many pixels of the press row count as sideways.
constexpr int kSidewaysSlack = 9;
// Colours of the diagnostic overlay's band edges (0x00BBGGRR).
constexpr gfx::ColorRef kBandLeftEdge = 0x7DF0E6;
constexpr gfx::ColorRef kBandRightEdge = 0xFFF082;
// The target name that switches the diagnostic overlay on instead of a script.
constexpr std::string_view kDiagnosticTarget = "~~";

// Compares the last four characters case-insensitively, so "a.jpg" passes; a path shorter than
// four characters fails.
bool endsWithJpg(const std::string& path) {
    return path.size() >= 4 && ascii::upper(path.substr(path.size() - 4)) == ".JPG";
}

// Packs three bytes per pixel as src[0] << 16 | src[1] << 8 | src[2], so bytes 0x12, 0x34, 0x56
// give 0x123456. A surface that could not be made is returned invalid, and load reports it as a
// memory error.
gfx::Surface toSurface(const image::Picture& picture) {
    gfx::Surface out(picture.width, picture.height);
    if (!out.valid()) return out;
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* src = picture.at(0, y);
        gfx::Pixel* dst = out.row(y);
        for (int32_t x = 0; x < picture.width; ++x, src += 3)
            dst[x] = gfx::Pixel{src[0]} << 16 | gfx::Pixel{src[1]} << 8 | src[2];
    }
    return out;
}

}  // namespace

PanoramaViewer::PanoramaViewer(Presenter& presenter) : presenter_(presenter) {}

void PanoramaViewer::destroy() {
    // Invalidated before object_ is cleared, because rect() is empty once object_ is null.
    if (object_ != nullptr) presenter_.invalidate(rect());
    // Only a drag sets the timer, so it is killed only while dragging.
    if (dragging_ && presenter_.services().loop != nullptr)
        presenter_.services().loop->killTimer(TIMER_PANORAMA);
    object_ = nullptr;
    panorama_ = Panorama{};
    view_ = gfx::Surface{};
    dragging_ = false;
    speedX_ = speedY_ = 0;
    cursor_ = 0;
}

void PanoramaViewer::pageEntered(Page& page) {
    destroy();
    // Only the first Image viewer object gets the viewer; the loop returns after it. param3 and
    // param4 give the band, and styleA and styleB give the field of view and warp.
    for (ObjectRecord& o : page.objects) {
        if (o.kind != document::KIND_IMAGE_VIEWER) continue;
        object_ = &o;
        bandLeft_ = o.param3;
        bandWidth_ = o.param4;
        target_ = o.overObject;
        const auto& expand = presenter_.services().expandPath;
        load(expand ? expand(o.text) : o.text, o.styleA, o.styleB);
        return;
    }
}

bool PanoramaViewer::load(const std::string& file, int32_t fieldOfView, int32_t amplitude) {
    if (object_ == nullptr) return false;
    PresenterServices& services = presenter_.services();
    // Each failure logs a missing-file diagnostic, shows the message followed by the path and
    // returns false.
    auto fail = [&](const char* message) {
        if (services.log != nullptr)
            services.log->diagnostic(platform::kDiagnosticMissingFile, file, "panorama");
        if (services.messages != nullptr) services.messages->inform(message + file);
        return false;
    };
    const std::string host = services.hostFileName ? services.hostFileName(file) : file;
    if (!endsWithJpg(file)) return fail("Cannot open image ");
    image::DecodeResult decoded = image::loadJpegFile(host);
    if (!decoded) return fail("Cannot open image ");
    gfx::Surface photo = toSurface(*decoded.picture);
    // Frees the decoded bytes before Panorama::load allocates its tables.
    decoded.picture.reset();
    const gfx::Rect r = rect();
    if (!photo.valid() || !panorama_.load(std::move(photo), r.right - r.left, r.bottom - r.top,
                                          fieldOfView, amplitude))
        return fail("Memory error. ");
    // Makes the next paint rebuild the view at the new size and pan.
    viewDirty_ = true;
    presenter_.invalidate(r);
    return true;
}

bool PanoramaViewer::shown() const {
    return object_ != nullptr && panorama_.loaded() && object_->hidden == 0;
}

gfx::Rect PanoramaViewer::rect() const {
    if (object_ == nullptr) return {};
    return gfx::normalized(gfx::Rect{object_->rect.left, object_->rect.top, object_->rect.right,
                                     object_->rect.bottom});
}

int32_t PanoramaViewer::bandScreenLeft() const {
    // Band position on screen is its photograph column less the pan. When the band has gone
    // further left than its own width, the copy that wraps in from the right is used. For example,
    // left 100, width 50, pan 300 and photoWidth 2000 give q = −200, which is below −50, so q
    // becomes 1800.
    int32_t q = bandLeft_ - panorama_.pan();
    if (q < -bandWidth_) q += panorama_.photoWidth();
    return q;
}

void PanoramaViewer::repaint() {
    viewDirty_ = true;
    presenter_.invalidate(rect());
}

void PanoramaViewer::paint(gfx::Canvas& canvas) {
    if (!shown()) return;
    // The view surface is kept between paints and recomputed only after a turn or a load.
    if (viewDirty_) {
        panorama_.paint(view_);
        viewDirty_ = false;
    }
    if (!view_.valid()) return;
    const gfx::Rect r = rect();
    canvas.bitBlt(r.left, r.top, view_.width(), view_.height(), view_, 0, 0);
    // Band edges and the pan readout are drawn only for the diagnostic target.
    if (target_ != kDiagnosticTarget || !hasBand()) return;
    const int32_t q = bandScreenLeft();
    const int32_t h = r.bottom - r.top;
    canvas.fillRect(gfx::Rect{r.left + q, r.top, r.left + q + 2, r.top + h},
                    gfx::Brush::solid(kBandLeftEdge));
    canvas.fillRect(
        gfx::Rect{r.left + q + bandWidth_ - 2, r.top, r.left + q + bandWidth_, r.top + h},
        gfx::Brush::solid(kBandRightEdge));
    if (gfx::FontLibrary* fonts = presenter_.services().fonts) {
        gfx::LogFont lf;
        lf.height = 16;
        lf.weight = 400;
        canvas.selectFont(fonts->create(lf));
        canvas.setBkMode(gfx::BkMode::Opaque);
        canvas.setBkColor(0xFFFFFF);
        canvas.setTextColor(0x000000);
        canvas.textOut(r.left, r.top, "<- " + std::to_string(panorama_.pan()));
    }
}

bool PanoramaViewer::pointerDown(int x, int y) {
    if (!shown() || !rect().contains(x, y)) return false;
    const gfx::Rect r = rect();
    const int32_t wx = x - r.left;
    press_ = {x, y};
    speedX_ = speedY_ = 0;
    if (hasBand()) {
        const int32_t q = bandScreenLeft();
        // The comparisons are strict, so a click on either edge column starts turning instead.
        if (q < wx && wx < q + bandWidth_) {
            // The band runs the target's script; no turning starts.
            if (target_ != kDiagnosticTarget) {
                if (Page* page = presenter_.stage().currentPage()) {
                    if (ObjectRecord* target = Stage::findObjectOnPage(*page, target_, true))
                        presenter_.runObjectScript(*target);
                }
            }
            return true;
        }
    }
    dragging_ = true;
    if (presenter_.services().loop != nullptr)
        presenter_.services().loop->setTimer(TIMER_PANORAMA, kTurnPeriodMs);
    cursor_ = kPanoramaCursorTurn;
    return true;
}

bool PanoramaViewer::pointerMove(int x, int y) {
    if (dragging_) {
        // speedX_ is positive to the right and speedY_ positive above the press, since screen y
        // grows downward. A move 20 right and 5 down gives speeds (20, −5) and the right cursor.
        speedX_ = x - press_.x;
        speedY_ = press_.y - y;
        if (x == press_.x && y == press_.y)
            cursor_ = kPanoramaCursorTurn;
        else if (std::abs(y - press_.y) <= kSidewaysSlack)
            cursor_ = x < press_.x ? kPanoramaCursorLeft : kPanoramaCursorRight;
        else
            cursor_ = y < press_.y ? kPanoramaCursorUp : kPanoramaCursorDown;
        return true;
    }
    // When not dragging, only the band cursor is decided.
    if (!shown() || !rect().contains(x, y)) return false;
    // Without a band the viewer leaves the cursor to the page.
    if (!hasBand()) return false;
    const int32_t wx = x - rect().left;
    const int32_t q = bandScreenLeft();
    cursor_ = q < wx && wx < q + bandWidth_ ? kPanoramaCursorBand : 0;
    return true;
}

bool PanoramaViewer::pointerUp(int, int) {
    if (!dragging_) return false;
    dragging_ = false;
    if (presenter_.services().loop != nullptr)
        presenter_.services().loop->killTimer(TIMER_PANORAMA);
    return true;
}

bool PanoramaViewer::onTimer(int id) {
    if (id != TIMER_PANORAMA) return false;
    // A tick arriving after release just stops the timer.
    if (!dragging_) {
        if (presenter_.services().loop != nullptr)
            presenter_.services().loop->killTimer(TIMER_PANORAMA);
        return true;
    }
    // turn returns false with both speeds 0, so holding still at the press point causes no
    // repaint.
    if (panorama_.turn(speedX_, speedY_)) repaint();
    return true;
}

}  // namespace kvr::presentation
