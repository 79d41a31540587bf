/*
 * Runs another program for each Application window object and moves one of that program's
 * top-level windows into the object's rectangle. show makes a Host per object, keyed by the
 * object's address in hosts_, and launch either passes a browser address to the application
 * launcher or starts the program through the platform's ProgramWindows and begins the shared
 * search timer. onTimer polls every searching host: once a window passing the title rules shows,
 * or ten seconds pass, the object's own delay runs before one final findWindow decides.
 * finishSearch then embeds the window at the placement that pushes its frame and menu bar outside
 * the host; a host left empty paints "Open", and a press on it launches again.
 */
#include "presentation/application_windows.h"

#include "base/ascii.h"
#include "gfx/font.h"
#include "platform/event_log.h"
#include "platform/event_loop.h"
#include "presentation/presenter.h"

namespace kvr::presentation {

namespace {

// One timer serves every searching host; onTimer stops it once no host is still waiting.
constexpr uint32_t kSearchPeriodMs = 100;
// How long a program may take to show a window that passes the title rules.
constexpr uint64_t kReadyLimitMs = 10000;
// Passed with each host's askToClose whenever a program is closed here; launch closes an earlier
// program with no asking and no grace.
constexpr uint32_t kCloseGraceMs = 1000;

// compare with the prefix's length: a text shorter than the prefix compares unequal, so "DSh" does
// not count as starting with "DShow".
bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// These titles count as no title at all, so such windows are refused before either title rule is
// looked at.
bool isEmptyTitle(const std::string& title) {
    return title.empty() || title == "DDE Server Window" || title == "OleMainThreadWndName" ||
           startsWith(title, "DShow");
}

}  // namespace

// ---- the rules

AppWindowSettings AppWindowSettings::of(
    const ObjectRecord& o, const std::function<std::string(const std::string&)>& expand) {
    // Without an expander the text is used as written.
    auto expanded = [&](const std::string& s) { return expand ? expand(s) : s; };
    AppWindowSettings s;
    // The browser form is copied unexpanded so that the copy still matches isBrowserForm in
    // launch.
    s.program = isBrowserForm(o.text) ? o.text : expanded(o.text);
    s.parameters = expanded(o.actionTarget);
    s.titleMustContain = o.overObject;
    s.titleMustNotContain = o.clickObject;
    s.frameShows = o.param3 != 0;
    s.hiddenAbove = o.styleA;
    s.addedBelow = o.styleB;
    // A negative delay in the record counts as no delay.
    s.searchDelayMs = std::max<int32_t>(0, o.styleD);
    s.menuAbove = o.transparent1 != 0;
    // Only the value 1 closes with the page; show tests param4 == 1 the same way.
    s.closeWithPage = o.param4 == 1;
    s.askToClose = o.param5 != 0;
    return s;
}

// The prefixes are case-sensitive: "HTTP:" is not the browser form.
bool isBrowserForm(const std::string& text) {
    return text == "BROWSER" || startsWith(text, "http:") || startsWith(text, "ftp:");
}

std::string browserAddress(const AppWindowSettings& settings) {
    return settings.program == "BROWSER" ? settings.parameters : settings.program;
}

// Titles and rules are both lowercased, so a rule "Notepad" matches the title "Untitled -
// NOTEPAD". The must-not-contain test runs first and wins; a must-contain match then accepts even
// an owned window, while without that rule only unowned windows pass.
bool acceptsProgramWindow(const platform::WindowCandidate& window, const std::string& mustContain,
                          const std::string& mustNotContain) {
    if (isEmptyTitle(window.title)) return false;
    const std::string title = ascii::lower(window.title);
    if (!mustNotContain.empty() && title.find(ascii::lower(mustNotContain)) != std::string::npos)
        return false;
    if (!mustContain.empty()) return title.find(ascii::lower(mustContain)) != std::string::npos;
    return !window.owned;
}

gfx::Rect embeddedPlacement(const AppWindowSettings& s, int32_t width, int32_t height,
                            const EmbedMetrics& m, bool hasCaption) {
    // Example with metrics() (frame 0, caption skipped, menu 19), menuAbove, hiddenAbove 5,
    // addedBelow 10 and a 300 × 200 host: top = 0 - 5 - 19 = -24, giving {0, -24, 300, 210}.
    int32_t top = -m.frameY - s.hiddenAbove;
    if (hasCaption) top -= m.caption;
    if (s.menuAbove) top -= m.menu;
    return gfx::Rect{-m.frameX, top, width + m.frameX, height + m.frameY + s.addedBelow};
}

// ---- hosts

struct ApplicationWindows::Host : HostedWindow {
    // The host keeps a reference to its object, which is also its key in hosts_, so the object
    // must outlive the host.
    Host(ApplicationWindows& owner, ObjectRecord& object) : owner(owner), object(object) {}

    void postMessage(int message, long long wParam, long long lParam) override {
        // A host with no program reports not delivered; every attempt is logged either way.
        const bool delivered = program && program->postMessage(message, wParam, lParam);
        owner.logCommand(*this, message, delivered);
    }
    void sendMenuCommand(int menu, int item, int subItem) override {
        const bool delivered = program && program->sendMenuCommand(menu, item, subItem);
        // The menu index goes into the log's message field.
        owner.logCommand(*this, menu, delivered);
    }

    ApplicationWindows& owner;
    ObjectRecord& object;
    AppWindowSettings settings;
    std::unique_ptr<platform::EmbeddedProgram> program;
    // embedded turns true only in finishSearch after a successful embed; searching runs from a
    // successful start until finishSearch.
    bool embedded = false;
    bool searching = false;
    uint64_t startedAt = 0;
    uint64_t readyAt = 0;  // when a window first passed the rules; 0 while none has
};

ApplicationWindows::ApplicationWindows(Presenter& presenter) : presenter_(presenter) {}

// Each program closes with its own askToClose; hosts_ is left as it is and nothing is invalidated.
ApplicationWindows::~ApplicationWindows() {
    // The presenter is going away: the programs end without repainting anything.
    for (auto& [object, host] : hosts_) {
        (void)object;
        if (host->program) host->program->close(host->settings.askToClose, kCloseGraceMs);
    }
}

// Hosts are found by the object's address, not by its contents.
ApplicationWindows::Host* ApplicationWindows::find(const ObjectRecord& object) const {
    auto it = hosts_.find(&object);
    return it == hosts_.end() ? nullptr : it->second.get();
}

bool ApplicationWindows::embedded(const ObjectRecord& object) const {
    const Host* host = find(object);
    return host != nullptr && host->embedded;
}

HostedWindow* ApplicationWindows::hostedWindow(const ObjectRecord& object) {
    Host* host = find(object);
    // A host still searching has a program but hands out null, so commands reach only an embedded
    // window.
    return host != nullptr && host->embedded ? host : nullptr;
}

gfx::Rect ApplicationWindows::hostRect(const Host& host) const {
    const ObjectRecord& o = host.object;
    gfx::Rect r = gfx::normalized(gfx::Rect{o.rect.left, o.rect.top, o.rect.right, o.rect.bottom});
    // With param3 set the host is 2 pixels smaller on each side: a 100 × 50 rectangle becomes 96 ×
    // 46.
    if (o.param3 != 0) r = gfx::inflate(r, -2, -2);
    return r;
}

EmbedMetrics ApplicationWindows::metrics() const {
    // A window moved into ours leaves its frame and caption with the window manager; only a
    // menu bar drawn by the program itself lies inside it.
    EmbedMetrics m;
    // Frame and caption stay 0, so only menuAbove moves the window up, by 19 pixels.
    m.menu = 19;
    return m;
}

void ApplicationWindows::show(ObjectRecord& object, bool show) {
    Host* host = find(object);
    if (show) {
        if (host != nullptr) {
            // An existing host is only shown again and repainted; it is not relaunched, even when
            // it is empty.
            if (host->program && host->embedded) host->program->setVisible(object.hidden == 0);
            presenter_.invalidate(hostRect(*host));
            return;
        }
        // An object with no program or one that is hidden gets no host; a later show with the
        // object visible makes it.
        if (object.text.empty() || object.hidden != 0) return;
        auto made = std::make_unique<Host>(*this, object);
        host = made.get();
        // The host is stored before launch, so a failed launch leaves an empty host that paints
        // "Open".
        hosts_.emplace(&object, std::move(made));
        launch(*host);
        return;
    }
    if (host == nullptr) return;
    if (host->program && host->embedded) host->program->setVisible(false);
    // Otherwise the host stays, its window hidden, ready for the next show.
    if (object.param4 == 1) close(*host);
}

void ApplicationWindows::leavePage(Page& page) {
    for (ObjectRecord& o : page.objects)
        if (o.kind == document::KIND_APPLICATION_WINDOW) show(o, false);
}

void ApplicationWindows::shutDown() {
    while (!hosts_.empty()) close(*hosts_.begin()->second);
}

void ApplicationWindows::close(Host& host) {
    if (host.program) host.program->close(host.settings.askToClose, kCloseGraceMs);
    // The repaint comes before erase, since erase destroys the host that hostRect reads; the host
    // must not be used after this call.
    presenter_.invalidate(hostRect(host));
    hosts_.erase(&host.object);
}

void ApplicationWindows::launch(Host& host) {
    if (host.program && host.embedded) {
        // A still-existing embedded window is only placed and shown again; the program is not
        // restarted.
        if (host.program->hasWindow()) {
            host.program->place(embeddedPlacement(host.settings, hostRect(host).width(),
                                                  hostRect(host).height(), metrics(), false));
            host.program->setVisible(host.object.hidden == 0);
            return;
        }
        host.embedded = false;  // the window has gone
    }
    // Settings are read again on each launch, so changes to the object since the last launch take
    // effect.
    host.settings = AppWindowSettings::of(host.object, presenter_.services().expandPath);
    host.searching = false;
    if (host.program) host.program->close(false, 0);
    host.program.reset();

    if (isBrowserForm(host.settings.program)) {
        // The desktop's browser runs on its own; its window is not ours to take.
        const std::string address = browserAddress(host.settings);
        if (ApplicationHost* app = presenter_.services().application; app && !address.empty())
            app->launch(address, "", 4);
        log(host, false, "browser");
        return;
    }
    platform::ProgramWindows* windows = presenter_.services().programWindows;
    if (windows == nullptr) {
        if (platform::EventLog* log = presenter_.services().log)
            log->diagnostic(platform::kDiagnosticComponent, host.settings.program,
                            "this window system cannot show another program's window inside "
                            "the player");
        this->log(host, false, "no window system that embeds");
        return;
    }
    std::vector<std::string> arguments;
    // The parameters go as one argument, not split on spaces.
    if (!host.settings.parameters.empty()) arguments.push_back(host.settings.parameters);
    std::string error;
    const auto& hostName = presenter_.services().hostFileName;
    // An empty mapped name falls back to the name as written.
    const std::string program = hostName ? hostName(host.settings.program) : host.settings.program;
    host.program =
        windows->start(program.empty() ? host.settings.program : program, arguments, error);
    if (!host.program) {
        if (platform::EventLog* log = presenter_.services().log)
            log->diagnostic(platform::kDiagnosticMissingFile, host.settings.program, error);
        log(host, false, error);
        return;
    }
    platform::EventLoop* loop = presenter_.services().loop;
    host.searching = true;
    // Without an event loop no timer is set and the host stays searching until onTimer is called
    // some other way.
    host.startedAt = loop != nullptr ? loop->now() : 0;
    host.readyAt = 0;
    if (loop != nullptr) loop->setTimer(TIMER_APP_WINDOW_SEARCH, kSearchPeriodMs);
}

bool ApplicationWindows::onTimer(int id) {
    if (id != TIMER_APP_WINDOW_SEARCH) return false;
    platform::EventLoop* loop = presenter_.services().loop;
    const uint64_t now = loop != nullptr ? loop->now() : 0;
    bool waiting = false;
    for (auto& [object, host] : hosts_) {
        (void)object;
        if (!host->searching) continue;
        Host& h = *host;
        auto accepts = [&h](const platform::WindowCandidate& w) {
            return acceptsProgramWindow(w, h.settings.titleMustContain,
                                        h.settings.titleMustNotContain);
        };
        if (!h.program->running()) {
            // A program that has ended fails its search at once.
            finishSearch(h, false);
            continue;
        }
        // The program counts as ready once a window passing the rules shows, or after the
        // limit; then the object's own delay passes before the one search that counts.
        if (h.readyAt == 0) {
            // Example: started at 0, a passing window at 700 ms and a 500 ms delay: readyAt 700,
            // final search on the first tick at or after 1200. With no passing window readyAt is
            // set at 10000, and the final search may still find none.
            if (h.program->findWindow(accepts))
                h.readyAt = now;
            else if (now - h.startedAt >= kReadyLimitMs)
                h.readyAt = now;
        }
        // With a delay of 0 a host becomes ready and finishes in the same tick.
        if (h.readyAt != 0 && now - h.readyAt >= static_cast<uint64_t>(h.settings.searchDelayMs)) {
            finishSearch(h, h.program->findWindow(accepts));
            continue;
        }
        waiting = true;
    }
    // With no loop there is no timer to kill.
    if (!waiting && loop != nullptr) loop->killTimer(TIMER_APP_WINDOW_SEARCH);
    return true;
}

void ApplicationWindows::finishSearch(Host& host, bool found) {
    host.searching = false;
    if (found) {
        const gfx::Rect r = hostRect(host);
        // A window that is found but fails to embed leaves the host empty.
        found = host.program->embed(
            r, embeddedPlacement(host.settings, r.width(), r.height(), metrics(), false));
    }
    host.embedded = found;
    if (found) host.program->setVisible(host.object.hidden == 0);
    log(host, found, found ? "" : "no window found");
    presenter_.invalidate(hostRect(host));
}

bool ApplicationWindows::pointerDown(int x, int y) {
    Page* page = presenter_.stage().currentPage();
    if (page == nullptr) return false;
    for (auto& [object, host] : hosts_) {
        (void)object;
        // Only empty, visible hosts that are not searching take a press; of those, the first in
        // address order containing the point wins.
        if (host->embedded || host->searching || host->object.hidden != 0) continue;
        bool onPage = false;
        // Objects of the master page and master layer are not on the current page, so their hosts
        // ignore presses.
        for (const ObjectRecord& o : page->objects) onPage = onPage || &o == &host->object;
        if (!onPage || !hostRect(*host).contains(x, y)) continue;
        launch(*host);
        return true;
    }
    return false;
}

void ApplicationWindows::paintHost(gfx::Canvas& canvas, const ObjectRecord& object) {
    const Host* host = find(object);
    // An embedded or searching-and-hidden host paints nothing; a searching visible host paints
    // "Open" too.
    if (host == nullptr || host->embedded || object.hidden != 0) return;
    const gfx::Rect r = hostRect(*host);
    canvas.fillRect(r, gfx::Brush::solid(canvas.systemColors().buttonFace));
    gfx::FontLibrary* fonts = presenter_.services().fonts;
    // Without a font library only the button face is drawn.
    if (fonts == nullptr) return;
    gfx::LogFont lf;
    lf.height = 16;
    lf.weight = 700;
    lf.pitchAndFamily = 0x20;
    canvas.selectFont(fonts->create(lf));
    canvas.setBkMode(gfx::BkMode::Transparent);
    canvas.setTextColor(0x000000);
    gfx::Rect text = gfx::inflate(r, -2, -2);
    // The label is centred in the host inset by 2 pixels.
    canvas.drawText("Open", text, gfx::dt::kCenter | gfx::dt::kVCenter | gfx::dt::kSingleLine);
}

void ApplicationWindows::log(const Host& host, bool found, const std::string& reason) {
    platform::EventLog* log = presenter_.services().log;
    if (log == nullptr) return;
    nlohmann::ordered_json fields{
        {"object", host.object.name}, {"program", host.settings.program}, {"found", found}};
    // A successful embed logs no reason field.
    if (!reason.empty()) fields["reason"] = reason;
    log->write("program_window", fields);
}

void ApplicationWindows::logCommand(const Host& host, int message, bool delivered) {
    platform::EventLog* log = presenter_.services().log;
    if (log == nullptr) return;
    log->write("send_command",
               {{"object", host.object.name}, {"message", message}, {"delivered", delivered}});
}

}  // namespace kvr::presentation
