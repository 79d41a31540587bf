// What the presentation needs of a web engine: views that render a page off screen into a
// picture the page composites in drawing order, take the pointer and the keyboard, and report
// navigations, status texts and progress back. The engine itself (WPE WebKit) lives outside the
// presentation; without one, Browser objects say that no web browser is available.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/surface.h"

namespace kvr::presentation {

// A file that pages the player makes itself may load: a file on disk (`path`) or the content
// itself (`data`, when `path` is empty).
struct BrowserLocalFile {
    std::string path;
    std::string data;
    std::string contentType;  // e.g. "text/html"
};

struct BrowserViewOptions {
    int width = 1, height = 1;    // the view's size in page pixels
    bool noContextMenu = false;   // the page's context menu is never shown
    bool hideScrollBars = false;  // the page's scroll bars are not drawn
    // Pages the player makes itself. Addresses under the view's localBase() are answered by this
    // function (with the path below that base; nullopt: not found), for this view only.
    std::function<std::optional<BrowserLocalFile>(const std::string& path)> localFiles;
    // Pages under localBase() may post arrays of texts to the player with
    // `window.webkit.messageHandlers.kvrplayer.postMessage([...])`; they reach
    // BrowserViewClient::pageMessage. Messages from any other page are dropped.
    bool pageMessages = false;
    // A load counts as finished only once its page has posted a message that says it is ready
    // (or after the settle time), for pages that get ready after their load (e.g. a player that
    // starts a movie).
    bool waitForPageMessage = false;
};

// What a view reports to the object that shows it. Called from BrowserEngine::pump and
// BrowserEngine::settle only, on the window thread.
class BrowserViewClient {
public:
    virtual ~BrowserViewClient() = default;
    // A navigation is about to start (a link, a form, a page's script, a load asked for by the
    // player). True cancels it.
    virtual bool beforeNavigate(const std::string& address) = 0;
    virtual void pictureChanged() = 0;
    virtual void statusText(const std::string& text) = 0;
    virtual void progress(int value, int maximum) = 0;
    virtual void downloadBegin() = 0;
    virtual void downloadComplete() = 0;
    virtual void commandState(bool backEnabled, bool forwardEnabled) = 0;
    // A message a local page posted (see BrowserViewOptions::pageMessages): at most
    // kBrowserMessageFields texts of at most kBrowserMessageFieldBytes each. True when it says
    // the page is ready (see BrowserViewOptions::waitForPageMessage).
    virtual bool pageMessage(const std::vector<std::string>& fields) {
        (void)fields;
        return true;
    }
};

inline constexpr size_t kBrowserMessageFields = 8;
inline constexpr size_t kBrowserMessageFieldBytes = 64 * 1024;

enum class BrowserPointer { Move, Down, Up };
enum class BrowserButton { None, Left, Right };

// One web view over a Browser object's rectangle.
class BrowserView {
public:
    virtual ~BrowserView() = default;
    // `address` is a URI (file:// for local pages).
    virtual void load(const std::string& address) = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;
    virtual void resize(int width, int height) = 0;
    // The last picture the view rendered, as large as the view; invalid until the first one.
    virtual const gfx::Surface& picture() const = 0;
    // Draws the top-left w x h of the last picture (less where the picture is smaller) at (x, y),
    // straight from wherever the view keeps it. False, drawing nothing, before the first one.
    virtual bool drawPicture(gfx::Canvas& canvas, int x, int y, int w, int h) const {
        const gfx::Surface& shown = picture();
        if (!shown.valid()) return false;
        canvas.bitBlt(x, y, std::min(w, shown.width()), std::min(h, shown.height()), shown, 0, 0);
        return true;
    }
    // Pointer and keyboard in view pixels. Modifiers are platform::Modifier bits.
    virtual void pointer(BrowserPointer kind, int x, int y, BrowserButton button,
                         unsigned modifiers) = 0;
    // Notches turned, positive away from the user.
    virtual void wheel(int x, int y, int notches, unsigned modifiers) = 0;
    // A key by its name ("Return", "Left", "F1", "a" ...), pressed and released.
    virtual void key(const std::string& name, unsigned modifiers) = 0;
    // Typed characters (UTF-8).
    virtual void text(const std::string& utf8) = 0;
    virtual void setFocus(bool focused) = 0;
    // The address under which this view's local pages live ("kvr-local://view-3/"); empty when
    // the view has none.
    virtual std::string localBase() const { return std::string(); }
    // Runs a script in the page and gives its result as text (empty for undefined or null);
    // nullopt when the script fails or gives no result within `maxMs` of wall time.
    virtual std::optional<std::string> evaluate(const std::string& script, uint32_t maxMs) {
        (void)script;
        (void)maxMs;
        return std::nullopt;
    }
};

class BrowserEngine {
public:
    virtual ~BrowserEngine() = default;
    // A new view; null when the engine cannot make one.
    virtual std::unique_ptr<BrowserView> createView(const BrowserViewOptions& options,
                                                    BrowserViewClient& client) = 0;
    // Handles what the engine has ready, without waiting.
    virtual void pump() = 0;
    // A view is loading or has not drawn its loaded page yet: the engine wants pumping often.
    virtual bool busy() const { return false; }
    // Runs the engine until no view loads and nothing has changed for a short while, at most
    // `maxMs` milliseconds of wall time (runs on a virtual clock use it to stay repeatable).
    virtual void settle(uint32_t maxMs) = 0;
};

}  // namespace kvr::presentation
