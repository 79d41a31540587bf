/*
 * Gives each Browser object a Host that owns its web view and forwards the view's reports
 * (navigations, status text, progress, back/forward state) back to this owner, which repaints the
 * object's rectangle and the status strip. Views are made in create() and dropped with their page
 * in closePage() or shutDown(); updateTimer() keeps the TIMER_BROWSER pump running while any view
 * exists, here or elsewhere. Pointer, wheel and key input is routed to the view under the pointer,
 * the captured view or the focused view, and every load, command and input ends with settle().
 * Addresses pass through browserUri() before loading, and "page:" or "script:" links are cancelled
 * and posted to the player.
 */
#include "presentation/browser_objects.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "base/ascii.h"
#include "document/object_views.h"
#include "gfx/canvas.h"
#include "platform/event_log.h"
#include "platform/event_loop.h"
#include "platform/services.h"
#include "presentation/application_host.h"
#include "presentation/painters.h"
#include "presentation/presenter.h"
#include "script/evaluator.h"
#include "script/variables.h"

namespace kvr::presentation {

namespace {

// A scheme of two letters or more before the first ":" (one letter is a drive).
bool hasScheme(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    // The characters after the first letter may be letters, digits, '+', '-' or '.'; anything else
    // (a space, a slash) means the text is a path.
    for (size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

std::string fileUri(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

}  // namespace

std::string browserUri(const std::string& expanded,
                       const std::function<std::string(const std::string&)>& hostFileName) {
    // Surrounding blanks are trimmed first, so an address of blanks only gives an empty URI and
    // navigate() loads nothing.
    const std::string text = ascii::trimCopy(expanded);
    if (text.empty()) return {};
    if (hasScheme(text)) return text;
    auto host = [&](const std::string& name) {
        return hostFileName ? hostFileName(name) : std::string();
    };
    // The whole text is tried as a host file first, so a file whose name contains '#' is still
    // found before any fragment split.
    if (std::string found = host(text); !found.empty()) return fileUri(absolutePath(found));
    // A fragment after an existing file: "page.htm#part".
    if (size_t hash = text.find('#'); hash != std::string::npos && hash > 0)
        if (std::string found = host(text.substr(0, hash)); !found.empty())
            return fileUri(absolutePath(found)) + text.substr(hash);
    // Neither the whole text nor the part before a fragment was found: the text is taken as a path
    // as written, with backslashes turned into slashes before it is made absolute.
    std::string path = text;
    for (char& c : path)
        if (c == '\\') c = '/';
    return fileUri(absolutePath(path));
}

// Receives one view's reports and keeps what paint() and command() need: the strip's status text
// and progress, and whether back and forward may run. Every report reaches the owner through the
// references set at construction.
struct BrowserObjects::Host : BrowserViewClient {
    BrowserObjects& owner;
    ObjectRecord& object;
    std::unique_ptr<BrowserView> view;
    bool statusStrip = false;
    int width = 0, height = 0;  // the view's size as last given
    bool backEnabled = false, forwardEnabled = false;
    std::string status;
    int progressValue = 0, progressMaximum = 0;

    Host(BrowserObjects& o, ObjectRecord& r) : owner(o), object(r) {}

    bool beforeNavigate(const std::string& address) override {
        return owner.beforeNavigate(*this, address);
    }
    void pictureChanged() override { owner.invalidate(*this); }
    void statusText(const std::string& text) override {
        // An unchanged status text repaints nothing, since engines may repeat the same text often.
        if (text == status) return;
        status = text;
        if (statusStrip) owner.invalidate(*this);
    }
    void progress(int value, int maximum) override {
        progressValue = value;
        progressMaximum = maximum;
        // Progress and status redraw only when the object shows a status strip; without one
        // nothing of them is drawn.
        if (statusStrip) owner.invalidate(*this);
    }
    // Only resets the bar's value; the next progress() or downloadComplete() report repaints.
    void downloadBegin() override { progressValue = 0; }
    void downloadComplete() override {
        progressValue = 0;
        if (statusStrip) owner.invalidate(*this);
    }
    void commandState(bool back, bool forward) override {
        backEnabled = back;
        forwardEnabled = forward;
    }
};

BrowserObjects::BrowserObjects(Presenter& presenter) : presenter_(presenter) {}

BrowserObjects::~BrowserObjects() { shutDown(); }

BrowserObjects::Host* BrowserObjects::find(const ObjectRecord& object) const {
    auto it = hosts_.find(&object);
    return it == hosts_.end() ? nullptr : it->second.get();
}

bool BrowserObjects::hasHost(const ObjectRecord& object) const { return find(object) != nullptr; }

bool BrowserObjects::hasView(const ObjectRecord& object) const {
    const Host* host = find(object);
    return host != nullptr && host->view != nullptr;
}

gfx::Rect BrowserObjects::viewRect(const Host& host) const {
    const auto& r = host.object.rect;
    gfx::Rect rect = gfx::normalized(gfx::Rect{r.left, r.top, r.right, r.bottom});
    // The strip takes kBrowserStatusHeight (15) pixels off the bottom; an object 10 pixels tall
    // keeps bottom = max(top, top - 5) = top, a view of zero height.
    if (host.statusStrip) rect.bottom = std::max(rect.top, rect.bottom - kBrowserStatusHeight);
    return rect;
}

void BrowserObjects::reportMissing(const std::string& why) {
    if (platform::EventLog* log = presenter_.services().log)
        log->diagnostic(platform::kDiagnosticComponent, "web browser",
                        why + ": Browser objects show no web pages");
}

void BrowserObjects::create(ObjectRecord& object) {
    // Objects of another kind and objects that already have a host are ignored, so a repeated page
    // entry makes no second view.
    if (object.kind != KIND_BROWSER || find(object) != nullptr) return;
    auto host = std::make_unique<Host>(*this, object);
    host->statusStrip = object.transparent1 != 0;
    Host& h = *host;
    // The host is registered before its view exists, so the view's first reports and the
    // invalidate() below already find it.
    hosts_[&object] = std::move(host);
    PresenterServices& s = presenter_.services();
    if (s.browser != nullptr) {
        const gfx::Rect rect = viewRect(h);
        BrowserViewOptions options;
        // The view is at least 1 x 1 even for an empty rectangle, as BrowserViewOptions requires a
        // size of at least one pixel.
        options.width = std::max(1, rect.right - rect.left);
        options.height = std::max(1, rect.bottom - rect.top);
        options.noContextMenu = object.transparent2 != 0;
        options.hideScrollBars = object.transparent3 != 0;
        h.width = options.width;
        h.height = options.height;
        h.view = s.browser->createView(options, h);
        if (!h.view) reportMissing("the web engine could not make a view");
    } else {
        // Without an engine the host stays with no view: paint() then shows kBrowserMissingText
        // and navigate() hands addresses to the desktop.
        reportMissing(s.browserUnavailable.empty() ? std::string("no web engine")
                                                   : s.browserUnavailable);
    }
    invalidate(h);
    updateTimer();
    // The start address is the object's text; a blank text loads nothing.
    if (h.view && !ascii::trim(object.text).empty()) navigate(object, object.text);
}

void BrowserObjects::closePage(Page& page) {
    for (ObjectRecord& object : page.objects) {
        auto it = hosts_.find(&object);
        if (it == hosts_.end()) continue;
        // Pointers to a host about to be erased are cleared first, so no input reaches a destroyed
        // view.
        if (focus_ == it->second.get()) focus_ = nullptr;
        if (captured_ == it->second.get()) captured_ = nullptr;
        if (hovered_ == it->second.get()) hovered_ = nullptr;
        hosts_.erase(it);
    }
    updateTimer();
}

void BrowserObjects::shutDown() {
    focus_ = captured_ = hovered_ = nullptr;
    hosts_.clear();
    updateTimer();
}

void BrowserObjects::updateTimer() {
    platform::EventLoop* loop = presenter_.services().loop;
    if (loop == nullptr) return;
    // Views made elsewhere (otherViews_) keep the pump running even when no host has a view.
    bool views = otherViews_ > 0;
    for (const auto& [object, host] : hosts_) views = views || host->view != nullptr;
    if (!views) {
        if (loop->hasTimer(TIMER_BROWSER)) loop->killTimer(TIMER_BROWSER);
        pumpMs_ = 0;
        return;
    }
    // A run on a virtual clock waits for every load itself; a live one pumps often while a view
    // loads, so that its page shows as soon as the engine has it.
    const PresenterServices& s = presenter_.services();
    // A live run pumps every kBrowserLoadPumpMs (1 ms) while the engine is busy and every
    // kBrowserPumpMs (10 ms) otherwise; a run on a virtual clock always uses 10 ms, as settle()
    // drives its loads.
    const uint32_t period = !s.browserSettles && s.browser != nullptr && s.browser->busy()
                                ? kBrowserLoadPumpMs
                                : kBrowserPumpMs;
    // On a virtual clock a running timer is never reset, so its period stays as first set; a live
    // run resets it only when the period changes, tracked in pumpMs_.
    if (!loop->hasTimer(TIMER_BROWSER) || (!s.browserSettles && period != pumpMs_)) {
        loop->setTimer(TIMER_BROWSER, period);
        pumpMs_ = period;
    }
}

void BrowserObjects::otherViewsChanged(int delta) {
    // Clamped at zero, so an extra -1 cannot leave a negative count that would hide later views.
    otherViews_ = std::max(0, otherViews_ + delta);
    updateTimer();
}

bool BrowserObjects::onTimer(int id) {
    if (id != TIMER_BROWSER) return false;
    if (BrowserEngine* engine = presenter_.services().browser) engine->pump();
    // The pump may have ended or begun a load, so the timer's period is chosen again after each
    // pump.
    updateTimer();
    return true;
}

void BrowserObjects::settle() {
    PresenterServices& s = presenter_.services();
    if (s.browser == nullptr) return;
    if (s.browserSettles) {
        // On a virtual clock the engine runs until it is idle, for at most kBrowserSettleMs of
        // wall time; a live run only pumps once, so input never waits on the engine.
        s.browser->settle(kBrowserSettleMs);
    } else {
        s.browser->pump();
        updateTimer();
    }
}

void BrowserObjects::invalidate(Host& host) {
    const auto& r = host.object.rect;
    presenter_.invalidate(gfx::normalized(gfx::Rect{r.left, r.top, r.right, r.bottom}));
}

bool BrowserObjects::beforeNavigate(Host& host, const std::string& address) {
    // Every navigation shows its address in "CBK_URLpath" and in an object of that name.
    presenter_.services().evaluator->variables().setText("CBK_URLpath", address);
    // The mirror object's old bounds are invalidated before its text changes and its new bounds
    // after it is measured again, so both a shrinking and a growing text are redrawn.
    if (ObjectRecord* mirror = presenter_.findTarget("CBK_URLpath")) {
        presenter_.invalidate(gfx::inflate(presenter_.objectBounds(*mirror), 2, 2));
        mirror->text = address;
        presenter_.stage().runtime(*mirror).layoutValid = false;
        presenter_.measureObject(*mirror);
        presenter_.invalidate(gfx::inflate(presenter_.objectBounds(*mirror), 2, 2));
    }
    const std::string lowered = ascii::lower(address);
    // Only addresses beginning with "page:" or "script:", in any case, are cancelled; every other
    // address loads in the view.
    if (lowered.rfind("page:", 0) != 0 && lowered.rfind("script:", 0) != 0) return false;
    // The link is not followed by the view: nothing loads.
    host.progressValue = 0;
    // The player follows the link once the view's event is over.
    if (platform::EventLoop* loop = presenter_.services().loop)
        loop->post(platform::PostedMessage{kBrowserLinkMessage, 0, 0, ascii::trimCopy(lowered)});
    // The posted text is the whole address lowered and trimmed; posting rather than acting here
    // lets the player follow the link outside the engine's callback.
    return true;
}

void BrowserObjects::navigate(ObjectRecord& object, const std::string& address) {
    Host* host = find(object);
    if (host == nullptr) return;
    PresenterServices& s = presenter_.services();
    // Path macros are expanded before both the link check and browserUri().
    const std::string expanded = s.expandPath ? s.expandPath(address) : address;
    if (host->view == nullptr) {
        // No web engine: the address goes to the desktop's browser, links to the player.
        if (beforeNavigate(*host, expanded)) return;
        const std::string uri = browserUri(expanded, s.hostFileName);
        if (s.application != nullptr && !uri.empty()) s.application->launch(uri, "", 4);
        return;
    }
    // Links ("page:...", "script:...") pass as written; the view asks before every navigation.
    const std::string uri = browserUri(expanded, s.hostFileName);
    if (uri.empty()) return;
    host->view->load(uri);
    // The load is settled at once, so a virtual-clock run records the loaded page before the
    // script goes on.
    settle();
}

void BrowserObjects::command(ObjectRecord& object, const std::string& argument) {
    Host* host = find(object);
    // An empty argument does nothing, not even a navigation.
    if (host == nullptr || argument.empty()) return;
    const std::string word = ascii::lower(argument);
    BrowserView* view = host->view.get();
    if (word == "back") {
        // Back and forward run only when the engine last reported them enabled through
        // commandState().
        if (view != nullptr && host->backEnabled) view->back();
    } else if (word == "forward") {
        if (view != nullptr && host->forwardEnabled) view->forward();
    } else if (word == "refresh") {
        if (view != nullptr) view->reload();
    } else if (word == "stop") {
        if (view != nullptr) view->stop();
    } else if (word == "print") {
        if (platform::EventLog* log = presenter_.services().log)
            log->diagnostic(platform::kDiagnosticComponent, "web page printing",
                            "the web engine offers no printing: Browser print does nothing");
        return;
    } else if (word == "openfile") {
        platform::Dialogs* dialogs = presenter_.services().dialogs;
        if (dialogs == nullptr) return;
        platform::FileDialogRequest request;
        request.filters = {{"Html Files (*.htm)", "*.htm;*.html"}, {"All files (*.*)", "*.*"}};
        std::optional<std::string> chosen = dialogs->openFile(request);
        if (!chosen || chosen->empty()) return;
        navigate(object, *chosen);
        return;
    } else {
        // Any other word is an address; the argument goes as written, not lowered, since paths and
        // URIs may depend on case.
        navigate(object, argument);
        return;
    }
    // Only back, forward, refresh and stop reach here; the other branches return, navigate()
    // settling on its own.
    settle();
}

void BrowserObjects::paint(PaintContext& pc, ObjectRecord& object, const gfx::Rect& eff) {
    Host* host = find(object);
    if (host == nullptr) return;
    gfx::Canvas& c = pc.canvas;
    const gfx::Rect whole = gfx::normalized(eff);
    gfx::Rect page = whole;
    if (host->statusStrip) page.bottom = std::max(page.top, page.bottom - kBrowserStatusHeight);
    c.save();
    c.intersectClipRect(whole);
    if (host->view == nullptr) {
        c.fillRect(whole, gfx::Brush::solid(0xFFFFFF));
        c.selectFont(makeFont(pc, 10, 400, 32, "MS Sans Serif"));
        c.setBkMode(gfx::BkMode::Transparent);
        c.setTextColor(0x000000);
        // The missing-engine text is inset by 2 pixels on each side and wrapped at words.
        gfx::Rect r = gfx::inflate(whole, -2, -2);
        c.drawText(kBrowserMissingText, r, gfx::dt::kWordBreak | gfx::dt::kNoPrefix);
        c.restore();
        return;
    }
    // A moved or resized object takes its view along.
    const int width = std::max(1, page.right - page.left);
    const int height = std::max(1, page.bottom - page.top);
    // The view is resized only when this paint can draw something and the size differs from the
    // one last given, so a fully clipped paint leaves the view as it is.
    if (!pc.canvas.clipBox().empty() && (width != host->width || height != host->height)) {
        host->width = width;
        host->height = height;
        host->view->resize(width, height);
    }
    // Until the view has rendered its first picture, the page area is filled white instead.
    if (!host->view->drawPicture(c, page.left, page.top, page.right - page.left,
                                 page.bottom - page.top))
        c.fillRect(page, gfx::Brush::solid(0xFFFFFF));
    if (host->statusStrip) {
        gfx::Rect strip{whole.left, page.bottom, whole.right, whole.bottom};
        c.fillRect(strip, gfx::Brush::solid(object.colour2));
        // The bar shows only while a load is in progress: a maximum of 0 or a value at or past the
        // maximum draws no bar.
        if (host->progressMaximum > 0 && host->progressValue < host->progressMaximum) {
            // Computed in 64 bits so that width times value cannot overflow: a strip 200 wide at
            // 30 of 120 gives 200 * 30 / 120 = 50 pixels.
            const int64_t width = static_cast<int64_t>(strip.right - strip.left) *
                                  std::max(0, host->progressValue) / host->progressMaximum;
            c.fillRect({strip.left, strip.top, gfx::clampCoord(strip.left + width), strip.bottom},
                       gfx::Brush::solid(object.colour3));
        }
        gfx::Rect frame = strip;
        c.drawEdge(frame, gfx::edge::kSunkenOuter, gfx::bf::kRect);
        c.selectFont(makeFont(pc, 10, 400, 32, "MS Sans Serif"));
        c.setBkMode(gfx::BkMode::Transparent);
        c.setTextColor(0x000000);
        // The status text is inset by 5 pixels on each side, kept on one line and cut with an
        // ellipsis.
        gfx::Rect text{strip.left + 5, strip.top, strip.right - 5, strip.bottom};
        c.drawText(
            host->status, text,
            gfx::dt::kSingleLine | gfx::dt::kVCenter | gfx::dt::kNoPrefix | gfx::dt::kEndEllipsis);
    }
    c.restore();
}

BrowserObjects::Host* BrowserObjects::viewAt(int x, int y) const {
    Host* best = nullptr;
    Page* current = presenter_.stage().currentPage();
    // The view drawn last wins: master page, page, master layer, each in drawing order.
    for (Page* layer :
         {&presenter_.stage().masterPage(), current, &presenter_.stage().masterLayer()}) {
        if (layer == nullptr) continue;
        for (ObjectRecord& object : layer->objects) {
            Host* host = find(object);
            if (host == nullptr || host->view == nullptr) continue;
            // Hidden or unshown objects take no input even when their views lie under the pointer.
            if (object.hidden != 0 || object.shown == 0) continue;
            const gfx::Rect r = viewRect(*host);
            // Later matches replace earlier ones, so the last view in drawing order that contains
            // the point is returned.
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) best = host;
        }
    }
    return best;
}

bool BrowserObjects::pointerMove(int x, int y) {
    // While a button is held, moves go to the captured view even outside its rectangle, in view
    // coordinates that may then be negative.
    Host* host = captured_ != nullptr ? captured_ : viewAt(x, y);
    if (hovered_ != nullptr && hovered_ != host) {
        // The pointer left a view: it is told so with a move outside it (hover ends).
        const gfx::Rect r = viewRect(*hovered_);
        // The point lies left of and above the view: for a view 300 wide the move goes to (-301,
        // -1).
        hovered_->view->pointer(BrowserPointer::Move, -1 - (r.right - r.left), -1,
                                BrowserButton::None, 0);
        settle();
    }
    hovered_ = host;
    if (host == nullptr) return false;
    const gfx::Rect r = viewRect(*host);
    host->view->pointer(BrowserPointer::Move, x - r.left, y - r.top, BrowserButton::None, 0);
    settle();
    return true;
}

bool BrowserObjects::pointerDown(int x, int y, bool right, unsigned modifiers) {
    // A press outside every view takes the focus away from the focused view and returns false.
    Host* host = viewAt(x, y);
    if (host != focus_) {
        if (focus_ != nullptr) focus_->view->setFocus(false);
        focus_ = host;
        if (focus_ != nullptr) focus_->view->setFocus(true);
    }
    if (host == nullptr) return false;
    captured_ = host;
    hovered_ = host;
    const gfx::Rect r = viewRect(*host);
    host->view->pointer(BrowserPointer::Down, x - r.left, y - r.top,
                        right ? BrowserButton::Right : BrowserButton::Left, modifiers);
    settle();
    return true;
}

bool BrowserObjects::pointerUp(int x, int y, bool right) {
    // The release goes to the view that took the press, wherever the pointer now is; without a
    // capture it is not a view's event.
    Host* host = captured_;
    if (host == nullptr) return false;
    captured_ = nullptr;
    const gfx::Rect r = viewRect(*host);
    host->view->pointer(BrowserPointer::Up, x - r.left, y - r.top,
                        right ? BrowserButton::Right : BrowserButton::Left, 0);
    settle();
    return true;
}

bool BrowserObjects::wheel(int x, int y, int notches) {
    Host* host = viewAt(x, y);
    if (host == nullptr) return false;
    const gfx::Rect r = viewRect(*host);
    host->view->wheel(x - r.left, y - r.top, notches, 0);
    settle();
    return true;
}

bool BrowserObjects::keyDown(const std::string& key, unsigned modifiers) {
    if (focus_ == nullptr) return false;
    // Printable keys arrive as typed text too; only the others (and shortcuts) go as keys.
    if (!platform::keyTypesText(key, modifiers)) {
        focus_->view->key(key, modifiers);
        settle();
    }
    return true;
}

bool BrowserObjects::typed(const std::string& utf8) {
    if (focus_ == nullptr) return false;
    focus_->view->text(utf8);
    settle();
    return true;
}

}  // namespace kvr::presentation
