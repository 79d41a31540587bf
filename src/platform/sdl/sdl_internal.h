// Classes of the SDL2 backend (only this folder includes SDL).
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/timer_loop.h"
#include "platform/x11/x11_program_windows.h"

namespace kvr::platform::sdl {

// Declared ahead because SdlLoop keeps a pointer to it before its definition.
class SdlWindow;

// Real time: waits for SDL events up to the next due timer.
class SdlLoop : public TimerLoop {
public:
    // Remembers the tick count at construction so time starts at 0 for this loop.
    explicit SdlLoop(SdlWindow* window) : window_(window), start_(SDL_GetTicks64()) {}
    // Milliseconds since the loop was made.
    uint64_t now() const override { return SDL_GetTicks64() - start_; }
    int run() override;
    void pump() override;
    void pumpFor(uint32_t ms) override;

private:
    // Acts on one SDL event; run, pump and pumpFor share it.
    void handle(const SDL_Event& event);
    // Files of a drop in progress (a drop arrives as one event per file, then its end).
    std::vector<std::string> droppedFiles_;
    // Not owned.
    SdlWindow* window_;
    uint64_t start_;
};

class SdlWindow : public HostWindow {
public:
    SdlWindow(EventLog* log, int scale, bool fullscreen);
    ~SdlWindow() override;

    void setCaption(const std::string& text) override;
    void setClientSize(Size size) override;
    Size clientSize() const override { return client_; }
    void setFrame(bool caption, bool minimiseBox) override;
    Size frameExtra() const override;
    void setLayer(WindowLayer layer) override;
    void moveTo(Point position) override;
    Point position() const override;
    Size screenSize() const override;
    void setShape(const ShapeRegion& region) override;
    void show() override;
    void minimise() override;
    void restore() override;
    void bringToFront() override;
    void close() override;
    void setScale(int scale) override;
    int scale() const override { return scale_; }
    void setFullscreen(bool on) override;
    bool fullscreen() const override { return fullscreen_; }
    void present(const FrameView& frame) override;
    const FrameCopy& lastFrame() const override { return frame_; }
    void capturePointer(bool on) override;
    void setCursor(SystemCursor cursor) override;
    void setCursorImage(const CursorImage& image) override;
    void showBackdrop(const FrameView& screen, bool topmost) override;
    void minimiseBackdrop() override;
    bool hasBackdrop() const override { return backdrop_ != nullptr; }

    // A window pixel (as the mouse state reports it) in page pixels.
    void toPage(int wx, int wy, int& x, int& y) const;
    // 0 while no SDL window exists.
    Uint32 windowId() const { return window_ ? SDL_GetWindowID(window_) : 0; }
    // The X11 window behind ours (0 while it is not shown or not on X11), and the page scale.
    X11Parent x11Parent() const;
    // 0 while no backdrop window exists.
    Uint32 backdropId() const { return backdrop_ ? SDL_GetWindowID(backdrop_) : 0; }
    void redraw();

private:
    void applySize();
    // `log_` may be null, so callers leave the null check to this method.
    void log(const std::string& what, nlohmann::ordered_json fields);
    // Not owned and may be null.
    EventLog* log_;
    // These SDL objects are owned here and released by the destructor.
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // Separate window with its own renderer and texture; hasBackdrop tests this pointer.
    SDL_Window* backdrop_ = nullptr;
    SDL_Renderer* backdropRenderer_ = nullptr;
    SDL_Texture* backdropTexture_ = nullptr;
    SDL_Cursor* cursor_ = nullptr;
    // Page size in page pixels before any setClientSize; the window itself is scaled by `scale_`.
    Size client_{100, 100};
    // Size the texture was made for, compared with incoming frames.
    Size textureSize_;
    // Meaningful only once `positioned_` is true.
    Point position_{-1, -1};
    bool positioned_ = false;
    bool caption_ = true, minimiseBox_ = true, fullscreen_ = false;
    WindowLayer layer_ = WindowLayer::Normal;
    ShapeRegion shape_;
    std::string title_;
    // Integer factor from page pixels to window pixels.
    int scale_ = 1;
    // A copy of the last presented frame, returned by lastFrame.
    FrameCopy frame_;
};

class SdlMessages : public MessageSink {
public:
    // The window is not owned.
    explicit SdlMessages(SdlWindow* window) : window_(window) {}
    Answer show(const MessageRequest& request) override;

private:
    SdlWindow* window_;
};

class SdlClipboard : public Clipboard {
public:
    std::string text() override;
    void setText(const std::string& text) override;
};

class SdlAudioDevice : public AudioDevice {
public:
    // Closes the device so SDL stops calling `feed` before the callback goes away.
    ~SdlAudioDevice() override { close(); }
    bool open(const AudioFormat& wanted, AudioCallback callback, std::string& error) override;
    void close() override;
    // SDL gives device id 0 only on failure, so a nonzero id means an open device.
    bool isOpen() const override { return device_ != 0; }
    AudioFormat format() const override { return format_; }
    const char* name() const override { return "sdl"; }

private:
    // SDL's audio callback shape: `self` carries the device, `len` is a length in bytes, not
    // frames.
    static void feed(void* self, Uint8* stream, int len);
    SDL_AudioDeviceID device_ = 0;
    AudioFormat format_;
    AudioCallback callback_;
};

}  // namespace kvr::platform::sdl
