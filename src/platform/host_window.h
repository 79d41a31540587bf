// The player's one top-level window, the full-screen backdrop behind it, and the picture shown
// in them. The window is configured first (size, caption, frame, position, shape) and shown
// once; later changes apply at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/rect.h"

namespace kvr::platform {

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

// A rectangle given by its left, top, right and bottom edges (right and bottom excluded).
using Rect = base::Rect;

// A view of 32-bit pixels, rows top to bottom; each pixel is 0x00RRGGBB in a uint32_t.
struct FrameView {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // pixels from one row to the next
};

// A frame the window keeps (the last one shown), for snapshots.
struct FrameCopy {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    FrameView view() const { return FrameView{pixels.data(), width, height, width}; }
};

// The window's outline as one-pixel-high spans (or any rectangles) in client coordinates.
// Empty: the window keeps its rectangle.
using ShapeRegion = std::vector<Rect>;

enum class WindowLayer { Normal, Topmost, Bottom };

// Cursor shapes the player asks for by name.
enum class SystemCursor { Arrow, Hand, IBeam, Wait, Cross, SizeAll, SizeNS, SizeWE, No, Hidden };

// A colour cursor: rows top to bottom, each pixel 0xAARRGGBB (alpha 0 is transparent), and the
// hot spot that points.
struct CursorImage {
    int width = 0;
    int height = 0;
    int hotX = 0, hotY = 0;
    std::vector<uint32_t> pixels;
    bool valid() const {
        return width > 0 && height > 0 && pixels.size() == static_cast<size_t>(width) * height;
    }
};

class HostWindow {
public:
    virtual ~HostWindow() = default;

    virtual void setCaption(const std::string& text) = 0;
    // Size of the client area in page pixels; the frame and caption come on top.
    virtual void setClientSize(Size size) = 0;
    virtual Size clientSize() const = 0;
    // caption: a caption bar and frame; minimiseBox: a minimise button in the caption bar.
    virtual void setFrame(bool caption, bool minimiseBox) = 0;
    // Extra width and height that the caption and frame add (0,0 without them).
    virtual Size frameExtra() const = 0;
    virtual void setLayer(WindowLayer layer) = 0;
    // Position of the window's outer top-left corner on the screen.
    virtual void moveTo(Point position) = 0;
    virtual Point position() const = 0;
    // Size of the screen the window is on.
    virtual Size screenSize() const = 0;
    virtual void setShape(const ShapeRegion& region) = 0;

    virtual void show() = 0;
    virtual void minimise() = 0;
    // Shows a minimised window (and its backdrop) again.
    virtual void restore() = 0;
    virtual void bringToFront() = 0;
    // Close the window for good (the player is ending).
    virtual void close() = 0;

    // Display scaling: the page is drawn `scale` times larger (integer factor); fullscreen
    // shows it borderless on the whole display, scaled to fit. Pointer positions in InputEvent
    // always come back in page pixels.
    virtual void setScale(int scale) = 0;
    virtual int scale() const = 0;
    virtual void setFullscreen(bool on) = 0;
    virtual bool fullscreen() const = 0;

    // Shows the frame the canvas produced (client-area sized).
    virtual void present(const FrameView& frame) = 0;
    // The last frame shown, for snapshots.
    virtual const FrameCopy& lastFrame() const = 0;

    // Keep receiving pointer events while the button is down outside the window.
    virtual void capturePointer(bool on) = 0;
    virtual void setCursor(SystemCursor cursor) = 0;
    // Shows a cursor of the player's or the project's own; an invalid image shows the arrow.
    virtual void setCursorImage(const CursorImage& image) = 0;

    // The full-screen backdrop behind the window: the pixels are screen-sized; `topmost` keeps
    // it above other programs' windows. Shown once; later calls replace its picture.
    virtual void showBackdrop(const FrameView& screen, bool topmost) = 0;
    virtual void minimiseBackdrop() = 0;
    virtual bool hasBackdrop() const = 0;
};

}  // namespace kvr::platform
