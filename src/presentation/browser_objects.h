// Browser objects (kind 25): a web view over the object's rectangle, made when its page is
// entered and dropped when the page is left. The view renders off screen; the page draws its
// last picture in drawing order, with the optional status strip below it. Links whose address
// begins with "page:" or "script:" are not followed by the view but handed to the player through
// the posted message kBrowserLinkMessage. Without a web engine the object says that no web
// browser is available, and addresses go to the desktop's own browser.
//
// The engine runs on the window thread: window timer TIMER_BROWSER pumps it while a view
// exists. Runs on a virtual clock (headless) let each load, command and input settle before
// they go on, so that what they record does not depend on the machine's speed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "document/project.h"
#include "gfx/geometry.h"
#include "presentation/browser_exchange.h"

namespace kvr::presentation {

class Presenter;
struct PaintContext;
using document::ObjectRecord;
using document::Page;

inline constexpr int TIMER_BROWSER = 2200;
inline constexpr uint32_t kBrowserPumpMs = 10;
// The same while a view loads: a page takes many turns between the web engine's processes, and
// each waits for the next pump.
inline constexpr uint32_t kBrowserLoadPumpMs = 1;
// The posted message that hands a "page:" or "script:" link to the player (its text).
inline constexpr int kBrowserLinkMessage = 2245;
// Height of the status strip at the bottom of the object.
inline constexpr int kBrowserStatusHeight = 15;
// Wall time a load, command or input may take to settle in a run on a virtual clock.
inline constexpr uint32_t kBrowserSettleMs = 8000;
// What a Browser object shows when no web engine is available.
inline constexpr const char* kBrowserMissingText = "Web browser not available.";
// The open dialog of the "openfile" operation.
inline constexpr const char* kBrowserOpenFilter =
    "Html Files (*.htm)|*.htm;*.html|All files (*.*)|*.*||";

// The URI a view loads for an address after its path macros: addresses with a scheme of two
// letters or more stay as they are; anything else is a file (found through `hostFileName` when it
// exists, else taken as written) and becomes a file:// URI. Empty for an empty address.
std::string browserUri(const std::string& expanded,
                       const std::function<std::string(const std::string&)>& hostFileName);

class BrowserObjects {
public:
    explicit BrowserObjects(Presenter& presenter);
    ~BrowserObjects();
    BrowserObjects(const BrowserObjects&) = delete;
    BrowserObjects& operator=(const BrowserObjects&) = delete;

    // Page entry: the object's view is made and sent to its start address.
    void create(ObjectRecord& object);
    // Page leave: the views of the page's objects are dropped.
    void closePage(Page& page);
    void shutDown();
    bool hasHost(const ObjectRecord& object) const;
    // Whether the object has a working view (false without a web engine).
    bool hasView(const ObjectRecord& object) const;

    // The Browser command: "back", "forward", "refresh", "stop", "print", "openfile" (compared
    // without regard to case), or an address to go to. Nothing happens without a host.
    void command(ObjectRecord& object, const std::string& argument);
    // Goes to an address (path macros not yet expanded).
    void navigate(ObjectRecord& object, const std::string& address);

    // The object's picture, status strip, or the missing-engine text.
    void paint(PaintContext& pc, ObjectRecord& object, const gfx::Rect& eff);

    // Window timer of the engine; false for another identifier.
    bool onTimer(int id);
    // Views of the same engine made elsewhere (Flash movies): +1 when one is made, −1 when it
    // is dropped; the engine is pumped while any view exists.
    void otherViewsChanged(int delta);

    // Pointer and keyboard. A press inside a view gives it the focus and the pointer until the
    // release; the keyboard goes to the focused view. True when a view took the event.
    bool pointerMove(int x, int y);
    bool pointerDown(int x, int y, bool right, unsigned modifiers);
    bool pointerUp(int x, int y, bool right);
    bool wheel(int x, int y, int notches);
    bool keyDown(const std::string& key, unsigned modifiers);
    bool typed(const std::string& utf8);

private:
    struct Host;
    Host* find(const ObjectRecord& object) const;
    Host* viewAt(int x, int y) const;
    bool beforeNavigate(Host& host, const std::string& address);
    void invalidate(Host& host);
    void settle();
    void updateTimer();
    void reportMissing(const std::string& why);
    gfx::Rect viewRect(const Host& host) const;

    Presenter& presenter_;
    std::unordered_map<const ObjectRecord*, std::unique_ptr<Host>> hosts_;
    Host* focus_ = nullptr;
    Host* captured_ = nullptr;
    Host* hovered_ = nullptr;  // the view the pointer was last over
    int otherViews_ = 0;
    uint32_t pumpMs_ = 0;  // the running pump timer's period; 0: none
};

}  // namespace kvr::presentation
