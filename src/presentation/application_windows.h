// Application window objects (kind 24): each runs another program and shows that program's
// window inside the object's rectangle, in a host window over the panel the page draws. The
// host exists while the object's page is shown; a host without a program window paints "Open",
// and a click on it tries again. Where the window system cannot move another program's window
// into ours (Wayland, headless), every host stays empty.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "document/project.h"
#include "gfx/canvas.h"
#include "platform/program_windows.h"
#include "presentation/application_host.h"

namespace kvr::presentation {

class Presenter;
using document::ObjectRecord;
using document::Page;

// Looks for the program's window every 100 ms while a host waits for one (our own identifier).
inline constexpr int TIMER_APP_WINDOW_SEARCH = 90031;

// The object's settings, copied when its program is launched.
struct AppWindowSettings {
    std::string program;     // after the path macros; or "BROWSER", or an address
    std::string parameters;  // after the path macros; the address in the "BROWSER" form
    std::string titleMustContain, titleMustNotContain;
    bool frameShows = false;     // the host is 2 pixels smaller on every side
    int32_t hiddenAbove = 0;     // client pixels pushed above the host's top edge
    int32_t addedBelow = 0;      // pixels added below the host's bottom edge
    int32_t searchDelayMs = 0;   // wait after the program is ready before looking
    bool menuAbove = false;      // the menu bar is pushed above the host too
    bool closeWithPage = false;  // the program ends when the page is left
    bool askToClose = false;     // asked to close first, given a second
    static AppWindowSettings of(const ObjectRecord& object,
                                const std::function<std::string(const std::string&)>& expand);
};

// The window frame's parts that placing an embedded window pushes outside the host.
struct EmbedMetrics {
    int32_t frameX = 0, frameY = 0, caption = 0, menu = 0;
};

// Whether `text` names the desktop's browser: exactly "BROWSER", or an address beginning with
// "http:" or "ftp:".
bool isBrowserForm(const std::string& text);
// The address the browser form opens.
std::string browserAddress(const AppWindowSettings& settings);
// The title rules of the window search.
bool acceptsProgramWindow(const platform::WindowCandidate& window, const std::string& mustContain,
                          const std::string& mustNotContain);
// Where the embedded window goes inside a host of width × height so that its frame, caption
// and (with `menuAbove`) menu bar lie outside: left, top, right, bottom in host coordinates.
gfx::Rect embeddedPlacement(const AppWindowSettings& settings, int32_t width, int32_t height,
                            const EmbedMetrics& metrics, bool hasCaption);

class ApplicationWindows {
public:
    explicit ApplicationWindows(Presenter& presenter);
    ~ApplicationWindows();

    // Page entry and object show and hide: with `show` a host is shown (hidden while the object
    // is), or made and its program launched; without, the host is hidden, and when the object
    // closes its program with the page, the program ends and the host goes.
    void show(ObjectRecord& object, bool show);
    // Every host of the page's objects is taken down (page leave).
    void leavePage(Page& page);
    // The player closes: every program that closes with its page ends.
    void shutDown();

    // A press on an empty host launches its program again; true when a host took it.
    bool pointerDown(int x, int y);
    // Paints the empty hosts of the page's objects ("Open" on the button face).
    void paintHost(gfx::Canvas& canvas, const ObjectRecord& object);
    bool onTimer(int id);

    // What SendCommand steers; null when the object holds no program window.
    HostedWindow* hostedWindow(const ObjectRecord& object);
    // Whether the object's host holds a program window (for tests and the log).
    bool embedded(const ObjectRecord& object) const;

private:
    struct Host;
    Host* find(const ObjectRecord& object) const;
    void launch(Host& host);
    void finishSearch(Host& host, bool found);
    void close(Host& host);
    gfx::Rect hostRect(const Host& host) const;
    EmbedMetrics metrics() const;
    void log(const Host& host, bool found, const std::string& reason);
    void logCommand(const Host& host, int message, bool delivered);

    Presenter& presenter_;
    std::map<const ObjectRecord*, std::unique_ptr<Host>> hosts_;
};

}  // namespace kvr::presentation
