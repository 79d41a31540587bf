/*
 * Manages the player's main SDL window and renderer, plus an optional backdrop window that covers
 * the screen. Caption, size, frame, layer, position and shape are kept in fields while no window
 * exists and are applied when show() creates it; later calls apply them directly. Sizes are in
 * page pixels: the window is scale_ times larger and the renderer's logical size maps it back.
 * present() copies each frame into frame_, and redraw() streams frame_ to a texture stretched over
 * the window. Changes go to the event log once a window exists.
 */
#include <algorithm>
#include <cstring>

#include "platform/sdl/sdl_internal.h"

namespace kvr::platform::sdl {

// The scale is held to 1..8: 0 becomes 1 and 12 becomes 8.
SdlWindow::SdlWindow(EventLog* log, int scale, bool fullscreen)
    : log_(log), fullscreen_(fullscreen), scale_(std::clamp(scale, 1, 8)) {}

// close() frees only the main window's resources; the backdrop and the cursor last until
// destruction.
SdlWindow::~SdlWindow() {
    close();
    if (backdropTexture_) SDL_DestroyTexture(backdropTexture_);
    if (backdropRenderer_) SDL_DestroyRenderer(backdropRenderer_);
    if (backdrop_) SDL_DestroyWindow(backdrop_);
    if (cursor_) SDL_FreeCursor(cursor_);
}

// Nothing is logged before show(); show() reports those settings together in its "shown" entry.
// The given fields follow "change" in their own order.
void SdlWindow::log(const std::string& what, nlohmann::ordered_json fields) {
    if (!log_ || !window_) return;
    nlohmann::ordered_json line{{"change", what}};
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    log_->write("window", line);
}

void SdlWindow::setCaption(const std::string& text) {
    title_ = text;
    if (window_) SDL_SetWindowTitle(window_, text.c_str());
    log("title", {{"title", text}});
}

void SdlWindow::setClientSize(Size size) {
    // The size is at least 1×1: {0, 300} becomes {1, 300}.
    client_ = {std::max(1, size.width), std::max(1, size.height)};
    applySize();
    log("size", {{"width", client_.width}, {"height", client_.height}});
}

void SdlWindow::applySize() {
    if (!window_) return;
    // Fullscreen leaves the window size alone and changes only the logical size, so the frame
    // still stretches over the whole screen.
    if (!fullscreen_) SDL_SetWindowSize(window_, client_.width * scale_, client_.height * scale_);
    if (renderer_) SDL_RenderSetLogicalSize(renderer_, client_.width, client_.height);
}

void SdlWindow::setFrame(bool caption, bool minimiseBox) {
    caption_ = caption;
    minimiseBox_ = minimiseBox;  // SDL cannot take the minimise button away from the frame
    // Without a caption the window becomes borderless; in fullscreen the border is not touched.
    if (window_ && !fullscreen_) SDL_SetWindowBordered(window_, caption ? SDL_TRUE : SDL_FALSE);
}

// Returns the total border width and height around the client area: borders of left 1, right 1,
// top 24 and bottom 1 give {2, 25}; without a window or caption, in fullscreen, or when SDL cannot
// report borders, it returns {0, 0}.
Size SdlWindow::frameExtra() const {
    if (!window_ || !caption_ || fullscreen_) return {0, 0};
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) return {0, 0};
    return {left + right, top + bottom};
}

void SdlWindow::setLayer(WindowLayer layer) {
    layer_ = layer;
    // Staying below other windows has no SDL counterpart; such a window is a normal one.
    if (window_)
        SDL_SetWindowAlwaysOnTop(window_, layer == WindowLayer::Topmost ? SDL_TRUE : SDL_FALSE);
}

// The position names the outer frame's top-left corner, while SDL places the client area, so the
// border sizes are added; it is saved so that show() and leaving fullscreen can apply it again.
void SdlWindow::moveTo(Point position) {
    position_ = position;
    positioned_ = true;
    if (!window_ || fullscreen_) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (caption_) SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
    SDL_SetWindowPosition(window_, position.x + left, position.y + top);
}

// Reverses moveTo by taking the borders away; without a window it returns the last position asked
// for.
Point SdlWindow::position() const {
    if (!window_) return position_;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (caption_ && !fullscreen_) SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
    return {x - left, y - top};
}

// Uses the desktop mode of the display that holds the window, or display 0, and falls back to
// 1024×768 when SDL cannot report it.
Size SdlWindow::screenSize() const {
    SDL_DisplayMode mode;
    int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (display < 0) display = 0;
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0) return {1024, 768};
    return {mode.w, mode.h};
}

// The mask is built at window-pixel size, with each rectangle scaled; covered pixels are opaque
// and the rest transparent, so the cutoff of 128 splits them cleanly. The region is stored even
// when it cannot be applied yet, so that show() can apply it.
void SdlWindow::setShape(const ShapeRegion& region) {
    shape_ = region;
    if (!window_ || !SDL_IsShapedWindow(window_) || region.empty()) return;
    SDL_Surface* mask = SDL_CreateRGBSurfaceWithFormat(
        0, client_.width * scale_, client_.height * scale_, 32, SDL_PIXELFORMAT_RGBA32);
    if (!mask) return;
    SDL_FillRect(mask, nullptr, 0);
    Uint32 on = SDL_MapRGBA(mask->format, 255, 255, 255, 255);
    for (const Rect& r : region) {
        SDL_Rect d{r.left * scale_, r.top * scale_, r.width() * scale_, r.height() * scale_};
        SDL_FillRect(mask, &d, on);
    }
    SDL_WindowShapeMode mode;
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 128;
    SDL_SetWindowShape(window_, mask, &mode);
    SDL_FreeSurface(mask);
}

// A second call only shows the existing window; the first creates it hidden, configures it and
// then shows it.
void SdlWindow::show() {
    if (window_) {
        SDL_ShowWindow(window_);
        return;
    }
    // Nearest-pixel scaling keeps the enlarged pixels sharp; the hint is set before any texture
    // exists.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!caption_) flags |= SDL_WINDOW_BORDERLESS;
    if (layer_ == WindowLayer::Topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    int w = client_.width * scale_, h = client_.height * scale_;
    int x = positioned_ ? position_.x : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    int y = positioned_ ? position_.y : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    // A shaped window is tried only when it is borderless and not fullscreen; if that fails, a
    // normal window is created.
    bool shaped = !shape_.empty() && !caption_ && !fullscreen_;
    if (shaped) window_ = SDL_CreateShapedWindow(title_.c_str(), x, y, w, h, flags);
    if (!window_) {
        window_ = SDL_CreateWindow(title_.c_str(), x, y, w, h, flags);
    }
    if (!window_) return;
    // A vsync renderer is preferred, with a software renderer as the fallback.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_) SDL_RenderSetLogicalSize(renderer_, client_.width, client_.height);
    if (shaped) setShape(shape_);
    if (fullscreen_) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(window_);
    // Creation placed the client area at position_, so moveTo shifts it by the borders to put the
    // frame's corner there.
    if (positioned_) moveTo(position_);
    // Turns on SDL text input so the loop receives SDL_TEXTINPUT events.
    SDL_StartTextInput();
    if (log_)
        log_->write("window", {{"change", "shown"},
                               {"title", title_},
                               {"width", client_.width},
                               {"height", client_.height},
                               {"x", position().x},
                               {"y", position().y},
                               {"caption", caption_},
                               {"minimise_box", minimiseBox_},
                               {"layer", layer_ == WindowLayer::Topmost  ? "topmost"
                                         : layer_ == WindowLayer::Bottom ? "bottom"
                                                                         : "normal"},
                               {"shaped", shaped},
                               {"fullscreen", fullscreen_},
                               {"scale", scale_}});
    // Paints the last presented frame, if there is one.
    redraw();
}

void SdlWindow::minimise() {
    if (window_) SDL_MinimizeWindow(window_);
    log("minimise", nlohmann::ordered_json::object());
}

void SdlWindow::restore() {
    // Also restores the backdrop, undoing minimiseBackdrop.
    if (backdrop_) SDL_RestoreWindow(backdrop_);
    if (window_) SDL_RestoreWindow(window_);
    log("restore", nlohmann::ordered_json::object());
}

void SdlWindow::bringToFront() {
    if (window_) {
        // Restoring before raising brings up a minimised window.
        SDL_RestoreWindow(window_);
        SDL_RaiseWindow(window_);
    }
    log("foreground", nlohmann::ordered_json::object());
}

// The backdrop, the cursor and all stored settings stay, so a later show() can rebuild the window.
void SdlWindow::close() {
    if (!window_) return;
    log("close", nlohmann::ordered_json::object());
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

void SdlWindow::setScale(int scale) {
    // The new scale changes the window size at once.
    scale_ = std::clamp(scale, 1, 8);
    applySize();
}

void SdlWindow::setFullscreen(bool on) {
    if (on == fullscreen_) return;
    fullscreen_ = on;
    if (window_) {
        // Leaving fullscreen applies size and position again, because both were skipped while
        // fullscreen was on.
        SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (!on) {
            applySize();
            if (positioned_) moveTo(position_);
        }
    }
    log("fullscreen", {{"on", on}});
}

// Copies row by row because the source stride, in pixels, can exceed the width; frame_ is stored
// packed. With width 640 and stride 1024, each row copies 2560 bytes from offset y*1024 pixels.
void SdlWindow::present(const FrameView& frame) {
    frame_.width = frame.width;
    frame_.height = frame.height;
    frame_.pixels.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(frame_.pixels.data() + static_cast<size_t>(y) * frame.width,
                    frame.pixels + static_cast<size_t>(y) * frame.stride,
                    static_cast<size_t>(frame.width) * 4);
    redraw();
}

void SdlWindow::redraw() {
    if (!renderer_ || frame_.width <= 0 || frame_.height <= 0) return;
    // The texture is rebuilt only when the frame size changes.
    if (!texture_ || textureSize_ != Size{frame_.width, frame_.height}) {
        if (texture_) SDL_DestroyTexture(texture_);
        // RGB888 uses 4 bytes per pixel with one byte unused, matching the 4-byte pixels of
        // frame_.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     frame_.width, frame_.height);
        textureSize_ = {frame_.width, frame_.height};
    }
    if (!texture_) return;
    // The pitch is width*4 bytes because frame_ is packed.
    SDL_UpdateTexture(texture_, nullptr, frame_.pixels.data(), frame_.width * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // Copying to the whole target fills the window through the renderer's logical scaling.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

// While captured, pointer events keep arriving when the pointer leaves the window during a drag.
void SdlWindow::capturePointer(bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

// Hidden only hides the cursor; every other value shows it and sets a system cursor, with the
// arrow for any value not listed.
void SdlWindow::setCursor(SystemCursor cursor) {
    if (cursor == SystemCursor::Hidden) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_ShowCursor(SDL_ENABLE);
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    switch (cursor) {
    case SystemCursor::Hand: id = SDL_SYSTEM_CURSOR_HAND; break;
    case SystemCursor::IBeam: id = SDL_SYSTEM_CURSOR_IBEAM; break;
    case SystemCursor::Wait: id = SDL_SYSTEM_CURSOR_WAIT; break;
    case SystemCursor::Cross: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
    case SystemCursor::SizeAll: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case SystemCursor::SizeNS: id = SDL_SYSTEM_CURSOR_SIZENS; break;
    case SystemCursor::SizeWE: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case SystemCursor::No: id = SDL_SYSTEM_CURSOR_NO; break;
    default: break;
    }
    SDL_Cursor* next = SDL_CreateSystemCursor(id);
    if (!next) return;
    SDL_SetCursor(next);
    // The old cursor is freed only after the new one is set, so SDL never holds a freed cursor.
    if (cursor_) SDL_FreeCursor(cursor_);
    cursor_ = next;
}

// Maps window pixels to page pixels through the renderer's logical mapping, truncating toward
// zero: at scale 2, (101, 40) gives (50, 20); without a renderer the values pass through
// unchanged.
void SdlWindow::toPage(int wx, int wy, int& x, int& y) const {
    x = wx;
    y = wy;
    if (!renderer_) return;
    float lx = 0, ly = 0;
    SDL_RenderWindowToLogical(renderer_, wx, wy, &lx, &ly);
    x = static_cast<int>(lx);
    y = static_cast<int>(ly);
}

void SdlWindow::setCursorImage(const CursorImage& image) {
    // An invalid image falls back to the arrow.
    if (!image.valid()) {
        setCursor(SystemCursor::Arrow);
        return;
    }
    SDL_ShowCursor(SDL_ENABLE);
    // The surface only wraps image.pixels and is freed as soon as the cursor has been made from
    // it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(image.pixels.data()), image.width, image.height, 32, image.width * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_Cursor* next = SDL_CreateColorCursor(surface, image.hotX, image.hotY);
    SDL_FreeSurface(surface);
    if (!next) return;
    SDL_SetCursor(next);
    if (cursor_) SDL_FreeCursor(cursor_);
    cursor_ = next;
}

// The backdrop is created once, borderless, off the task bar, at 0,0 and screen-sized; later calls
// only replace its picture, and the main window is raised above it each time.
void SdlWindow::showBackdrop(const FrameView& screen, bool topmost) {
    if (!backdrop_) {
        Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
        if (topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        backdrop_ = SDL_CreateWindow("", 0, 0, screen.width, screen.height, flags);
        if (!backdrop_) return;
        backdropRenderer_ = SDL_CreateRenderer(backdrop_, -1, 0);
        if (!backdropRenderer_)
            backdropRenderer_ = SDL_CreateRenderer(backdrop_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!backdropRenderer_) return;
    // The texture is rebuilt on every call, so a new screen size is handled too.
    if (backdropTexture_) SDL_DestroyTexture(backdropTexture_);
    backdropTexture_ = SDL_CreateTexture(backdropRenderer_, SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STATIC, screen.width, screen.height);
    if (backdropTexture_) {
        // The pitch is the source stride times 4 bytes.
        SDL_UpdateTexture(backdropTexture_, nullptr, screen.pixels, screen.stride * 4);
        SDL_RenderClear(backdropRenderer_);
        SDL_RenderCopy(backdropRenderer_, backdropTexture_, nullptr, nullptr);
        SDL_RenderPresent(backdropRenderer_);
    }
    if (window_) SDL_RaiseWindow(window_);
    if (log_)
        log_->write("backdrop", {{"change", "shown"},
                                 {"width", screen.width},
                                 {"height", screen.height},
                                 {"topmost", topmost}});
}

// Minimises the backdrop and the main window together; restore() brings both back.
void SdlWindow::minimiseBackdrop() {
    if (backdrop_) SDL_MinimizeWindow(backdrop_);
    if (window_) SDL_MinimizeWindow(window_);
}

}  // namespace kvr::platform::sdl
