/*
 * Keeps a headless window's state in fields and logs what a person would notice. Settings made
 * before show() are stored silently and appear together in its single shown event. After that,
 * each setter logs one window change until close(). present keeps a packed copy of the last frame,
 * and the backdrop calls log their own events.
 */
#include "platform/headless/headless_backend.h"

namespace kvr::platform::headless {

namespace {
const char* layerName(WindowLayer layer) {
    switch (layer) {
    case WindowLayer::Normal: return "normal";
    case WindowLayer::Topmost: return "topmost";
    case WindowLayer::Bottom: return "bottom";
    }
    return "normal";
}
}  // namespace

// Until the window is shown, its settings are gathered silently and logged once by show().
void HeadlessWindow::change(const std::string& what, nlohmann::ordered_json fields) {
    // Nothing is logged before show or after close. The given fields follow the change name in
    // their given order.
    if (!shown_ || closed_ || !log_) return;
    nlohmann::ordered_json line;
    line["change"] = what;
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    log_->write("window", line);
}

void HeadlessWindow::setCaption(const std::string& text) {
    if (text == caption_) return;
    caption_ = text;
    change("title", {{"title", text}});
}

void HeadlessWindow::setClientSize(Size size) {
    if (size == client_) return;
    client_ = size;
    change("size", {{"width", size.width}, {"height", size.height}});
}

// Logs on every call, even with unchanged values, unlike the setters that compare first; setLayer
// and setShape do the same.
void HeadlessWindow::setFrame(bool caption, bool minimiseBox) {
    hasCaption_ = caption;
    minimiseBox_ = minimiseBox;
    change("frame", {{"caption", caption}, {"minimise_box", minimiseBox}});
}

// A plain desktop frame: 4-pixel borders and a 20-pixel caption bar.
Size HeadlessWindow::frameExtra() const { return hasCaption_ ? Size{8, 28} : Size{0, 0}; }

void HeadlessWindow::setLayer(WindowLayer layer) {
    layer_ = layer;
    change("layer", {{"layer", layerName(layer)}});
}

void HeadlessWindow::moveTo(Point position) {
    if (position == position_) return;
    position_ = position;
    change("position", {{"x", position.x}, {"y", position.y}});
}

// Only the number of rectangles is kept; show() reports the window as shaped when it is above
// zero.
void HeadlessWindow::setShape(const ShapeRegion& region) {
    shapeRects_ = region.size();
    change("shape", {{"rectangles", region.size()}});
}

void HeadlessWindow::show() {
    if (shown_ || closed_) return;
    shown_ = true;
    if (!log_) return;
    log_->write("window", {{"change", "shown"},
                           {"title", caption_},
                           {"width", client_.width},
                           {"height", client_.height},
                           {"x", position_.x},
                           {"y", position_.y},
                           {"caption", hasCaption_},
                           {"minimise_box", minimiseBox_},
                           {"layer", layerName(layer_)},
                           {"shaped", shapeRects_ > 0},
                           {"fullscreen", fullscreen_},
                           {"scale", scale_}});
}

void HeadlessWindow::minimise() { change("minimise", nlohmann::ordered_json::object()); }
void HeadlessWindow::restore() { change("restore", nlohmann::ordered_json::object()); }
void HeadlessWindow::bringToFront() { change("foreground", nlohmann::ordered_json::object()); }

void HeadlessWindow::close() {
    // The close change is logged before closed_ is set, because change() drops everything after
    // close. A second close does nothing.
    if (closed_) return;
    change("close", nlohmann::ordered_json::object());
    closed_ = true;
}

void HeadlessWindow::setFullscreen(bool on) {
    if (on == fullscreen_) return;
    fullscreen_ = on;
    change("fullscreen", {{"on", on}});
}

// Source rows may be padded: row y starts at y * stride, and the copy packs rows to width. For
// example, a 640-wide frame with stride 1024 becomes 640 pixels per row.
void HeadlessWindow::present(const FrameView& frame) {
    ++presents_;
    frame_.width = frame.width;
    frame_.height = frame.height;
    frame_.pixels.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            frame_.pixels[static_cast<size_t>(y) * frame.width + x] =
                frame.pixels[static_cast<size_t>(y) * frame.stride + x];
}

void HeadlessWindow::showBackdrop(const FrameView& screen, bool topmost) {
    // The first call logs "shown" and later ones log "repainted".
    bool first = !backdrop_;
    backdrop_ = true;
    if (log_)
        log_->write("backdrop", {{"change", first ? "shown" : "repainted"},
                                 {"width", screen.width},
                                 {"height", screen.height},
                                 {"topmost", topmost}});
}

void HeadlessWindow::minimiseBackdrop() {
    // Logs only once a backdrop has been shown; the window still reports it as present afterwards.
    if (log_ && backdrop_) log_->write("backdrop", {{"change", "minimise"}});
}

}  // namespace kvr::platform::headless
