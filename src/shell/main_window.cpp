#include "shell/main_window.h"

#include <strings.h>
#include <sys/resource.h>

#include <algorithm>

#include "document/name_lookup.h"
#include "presentation/presenter.h"
#include "shell/page_view.h"
#include "shell/window_layout.h"

namespace kvr::shell {

using platform::InputEvent;
using platform::WindowLayer;

MainWindow::MainWindow(ShellServices services, LoadedProject project, StartRequest request,
                       std::unique_ptr<ScriptBridge> scripts)
    : services_(services),
      project_(std::move(project)),
      request_(std::move(request)),
      scripts_(std::move(scripts)) {
    services_.platform.loop->setHandler(this);
}

MainWindow::~MainWindow() {
    if (services_.platform.loop) services_.platform.loop->setHandler(nullptr);
}

void MainWindow::attachInstanceServer(InstanceServer* server) {
    instance_ = server;
    if (instance_ && instance_->listening()) services_.platform.loop->setTimer(kInstancePollTimer, 100);
}

// --- start-up

void MainWindow::initialise() {
    auto& settings = project_.project.settings;
    auto& window = *services_.platform.window;
    screen_ = window.screenSize();
    applyDisplayMode();
    setUpWindow();
    showBackdrop();
    if (!request_.startPageName.empty()) {
        int page = findPage(request_.startPageName);
        if (page >= 0) currentPage_ = page;
    }
    applyProcessPriority();
    loadProjectCursors();
    // Displays with a palette do not exist here, so the low-colour project or page never applies.
    loadPlugins();
    startSoundEngine();
    window.show();
    initialised_ = true;
    startPages();
    if (!pages_) {
        repaint();
        enterPageBookkeeping();
        refreshClockObjects();
    }
    // Locking the task-switching keys is left to the desktop: a player cannot take them away
    // from the user on a Linux desktop.
    (void)settings.lockSystemKeys;
    SetCommandLineVariables(request_.args);
    runEntryScript(true);
    if (!pages_) services_.platform.loop->setTimer(kClockTimer, 500);
    presentChanges();
}

void MainWindow::startPages() {
    PageViewServices s{services_.platform, services_.log, *scripts_, project_.path,
                       services_.load.codepage, [this] { ConfirmClose(); }};
    pages_ = PageView::create(project_.project, std::move(s));
    if (pages_) pages_->enterStartPage(currentPage_);
}

void MainWindow::syncPage() {
    if (pages_) currentPage_ = pages_->currentPage();
}

int MainWindow::currentPage() {
    syncPage();
    return currentPage_;
}

void MainWindow::presentChanges() {
    if (pages_ && !closed_) pages_->present();
}

void MainWindow::applyDisplayMode() {
    auto& s = project_.project.settings;
    DisplayModeDecision d = decideDisplayMode(s.displayModeChange ? 1 : 0, s.displayModeForce,
                                              s.displayModeIndex, screen_);
    if (d.clearSetting) s.displayModeChange = 0;
    if (!d.switchMode) return;
    // No real mode switch: the page is shown borderless on the whole display, scaled to fit.
    services_.platform.window->setFullscreen(true);
    displayChanged_ = true;
    screen_ = d.target;
}

void MainWindow::setUpWindow() {
    auto& s = project_.project.settings;
    auto& window = *services_.platform.window;
    bool caption = s.showCaption != 0;
    window.setFrame(caption, s.allowMinimize != 0);
    platform::Size client{std::max(1, s.windowWidth), std::max(1, s.windowHeight)};
    // Client sizes beyond any screen are clamped so that a damaged document cannot ask for a
    // window of gigabytes.
    client.width = std::min(client.width, 16384);
    client.height = std::min(client.height, 16384);
    window.setClientSize(client);
    if (s.desktopMode)
        window.setLayer(WindowLayer::Bottom);
    else
        window.setLayer(s.windowLayer ? WindowLayer::Topmost : WindowLayer::Normal);

    platform::Size extra = window.frameExtra();
    // On screen the page is `scale` times larger; the window is centred by that size.
    int scale = std::max(1, window.scale());
    platform::Size outer{client.width * scale + extra.width, client.height * scale + extra.height};
    std::optional<platform::Point> remembered;
    if (s.rememberPosition) {
        const std::string& section = s.settingsSection.empty() ? "KVR" : s.settingsSection;
        remembered = platform::Point{services_.settings.getInt(section, "X", -1),
                                     services_.settings.getInt(section, "Y", -1)};
    }
    Placement place = placeWindow(screen_, outer, remembered);
    if (place.deferred)
        services_.platform.loop->post(platform::PostedMessage{kDeferredMoveMessage, 0, 0, {}});
    else
        window.moveTo(place.position);
    window.setCaption(s.title);

    if (!caption && s.shapedWindow) {
        ShapeRegion region;
        const auto& mask = project_.project.windowShapeMask;
        if (mask.present && mask.width > 0 && mask.height > 0)
            region = maskRegion(mask.width, mask.height, mask.bytes);
        else if (!project_.project.windowShapePoints.empty()) {
            std::vector<platform::Point> pts;
            for (auto& p : project_.project.windowShapePoints) pts.push_back({p.x, p.y});
            region = polygonRegion(pts, client);
        }
        if (!region.empty()) window.setShape(region);
    }
}

void MainWindow::showBackdrop() {
    auto& s = project_.project.settings;
    if (!s.backdrop) return;
    BackdropPicture pic;
    if (!s.backdropPicture.empty()) {
        pic.width = s.backdropPicture.width;
        pic.height = s.backdropPicture.height;
        pic.rgb = s.backdropPicture.rgb.data();
    }
    platform::Size screen = services_.platform.window->screenSize();
    std::vector<uint32_t> pixels = paintBackdrop(screen, s.backdropColor, s.backdropPictureMode, pic);
    services_.platform.window->showBackdrop(
        platform::FrameView{pixels.data(), screen.width, screen.height, screen.width},
        s.firstWindowLayer != 0);
}

void MainWindow::applyProcessPriority() {
    switch (project_.project.settings.processPriority) {
    case 0: setpriority(PRIO_PROCESS, 0, -5); break;  // needs the right to raise; ignored without
    case 2: setpriority(PRIO_PROCESS, 0, 19); break;
    default: break;
    }
}

void MainWindow::loadProjectCursors() {}
void MainWindow::loadPlugins() {}
void MainWindow::refreshClockObjects() {}

void MainWindow::startSoundEngine() {
    auto& s = project_.project.settings;
    int status = 0;
    if (s.soundOutput != 0) {
        std::string error;
        auto& audio = *services_.platform.audio;
        if (audio.isOpen() || audio.open(platform::AudioFormat{}, nullptr, error)) {
            status = s.soundOutput == 2 ? 2 : 1;
        } else {
            status = -1;
            if (!s.quietSoundErrors)
                services_.platform.messages->inform(
                    "The sound output could not be opened:\n" + error +
                        "\nThe project runs without sound.",
                    {}, platform::Icon::Warning);
        }
    }
    scripts_->setNumber("CBK_Error", status);
}

void MainWindow::enterPageBookkeeping() {
    scripts_->pageEntered();
    logPage("page_enter");
}

void MainWindow::logPage(const char* event) {
    syncPage();
    const auto& pages = project_.project.pages;
    if (currentPage_ < 0 || currentPage_ >= static_cast<int>(pages.size())) return;
    services_.log.write(event, {{"page", pages[static_cast<size_t>(currentPage_)].pageName},
                                {"index", currentPage_ + 1}});
}

void MainWindow::runEntryScript(bool atStart) {
    if (pages_) {
        // The first page waits 10 ms for the window, later ones 1 ms.
        pages_->runEntryScript(atStart ? 10 : 1);
        return;
    }
    const auto& pages = project_.project.pages;
    if (currentPage_ < 0 || currentPage_ >= static_cast<int>(pages.size())) return;
    const auto& script = pages[static_cast<size_t>(currentPage_)].enterScript;
    if (script.empty()) return;
    if (scripts_->needsDeferredStart(script)) {
        services_.platform.loop->setTimer(kDeferredEntryTimer, atStart ? 10 : 1);
        return;
    }
    scripts_->run(script);
}

void MainWindow::SetCommandLineVariables(const CommandArgs& args) {
    scripts_->setText("CmdLineParam$[0]", std::to_string(args.size()));
    for (size_t i = 0; i < args.size(); ++i)
        scripts_->setText("CmdLineParam$[" + std::to_string(i + 1) + "]", args[i]);
    if (auto* object = findObject("CBK_CMDLINE")) scripts_->run(object->script);
}

// --- drawing

void MainWindow::repaint() {
    if (!initialised_ || closed_) return;
    if (pages_) {
        pages_->present(true);
        return;
    }
    // Without the page presentation the window shows the page's colour.
    auto& window = *services_.platform.window;
    platform::Size size = window.clientSize();
    const auto& pages = project_.project.pages;
    uint32_t colour = 0xFFFFFF;
    if (currentPage_ >= 0 && currentPage_ < static_cast<int>(pages.size())) {
        const auto& page = pages[static_cast<size_t>(currentPage_)];
        colour = page.backgroundColor;
        if (page.useFirstPageBackground && !pages.empty()) colour = pages[0].backgroundColor;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(size.width) * size.height, colourToPixel(colour));
    if (project_.project.settings.drawBorder && size.width > 0 && size.height > 0) {
        for (int x = 0; x < size.width; ++x) {
            pixels[static_cast<size_t>(x)] = 0;
            pixels[static_cast<size_t>(size.height - 1) * size.width + x] = 0;
        }
        for (int y = 0; y < size.height; ++y) {
            pixels[static_cast<size_t>(y) * size.width] = 0;
            pixels[static_cast<size_t>(y) * size.width + size.width - 1] = 0;
        }
    }
    window.present(platform::FrameView{pixels.data(), size.width, size.height, size.width});
}

// --- objects and pages

namespace {
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}
}  // namespace

// The reserved "CBK_" objects are looked up on the master layer, then the master page, then the
// current page; the first hit wins.
document::ObjectRecord* MainWindow::findObject(const std::string& name) {
    syncPage();
    auto& p = project_.project;
    if (auto* o = document::FindObjectOnPage(p.masterLayer, name, false)) return o;
    if (auto* o = document::FindObjectOnPage(p.masterPage, name, false)) return o;
    if (currentPage_ >= 0 && currentPage_ < static_cast<int>(p.pages.size()))
        return document::FindObjectOnPage(p.pages[static_cast<size_t>(currentPage_)], name, false);
    return nullptr;
}

bool MainWindow::hitsObject(int x, int y) {
    syncPage();
    auto& p = project_.project;
    auto hit = [&](const document::Page& page) {
        for (const auto& o : page.objects) {
            if (o.hidden) continue;
            if (x >= o.rect.left && x < o.rect.right && y >= o.rect.top && y < o.rect.bottom)
                return true;
        }
        return false;
    };
    if (hit(p.masterLayer)) return true;
    if (currentPage_ >= 0 && currentPage_ < static_cast<int>(p.pages.size()) &&
        hit(p.pages[static_cast<size_t>(currentPage_)]))
        return true;
    return hit(p.masterPage);
}

int MainWindow::findPage(const std::string& name) const {
    const auto& pages = project_.project.pages;
    for (size_t i = 0; i < pages.size(); ++i)
        if (sameName(pages[i].pageName, name)) return static_cast<int>(i);
    return -1;
}

// --- closing

void MainWindow::CancelClose() {
    if (closed_) return;
    if (auto* object = findObject("CBK_EXIT")) {
        object->hidden = 0;
        object->shown = 1;
        scripts_->run(object->script);
        repaint();
        return;
    }
    ConfirmClose();
}

void MainWindow::ConfirmClose() {
    if (closed_) return;
    scripts_->stopAll();
    if (pages_) pages_->takeDown();
    auto& loop = *services_.platform.loop;
    loop.killTimer(kPageTimer);
    loop.killTimer(kScriptTimer);
    loop.killTimer(kDeferredEntryTimer);
    loop.killTimer(kClockTimer);
    loop.killTimer(kPendingProjectTimer);
    if (services_.platform.audio && services_.platform.audio->isOpen())
        services_.platform.audio->close();
    auto& s = project_.project.settings;
    if (s.rememberPosition) {
        const std::string& section = s.settingsSection.empty() ? "KVR" : s.settingsSection;
        platform::Point pos = services_.platform.window->position();
        services_.settings.setInt(section, "X", pos.x);
        services_.settings.setInt(section, "Y", pos.y);
    }
    endDialog();
}

void MainWindow::endDialog() {
    closed_ = true;
    auto& window = *services_.platform.window;
    if (displayChanged_) window.setFullscreen(false);  // the display mode comes back
    window.close();
    services_.platform.loop->killTimer(kInstancePollTimer);
    services_.platform.loop->quit(0);
}

void MainWindow::Minimise() {
    auto& window = *services_.platform.window;
    if (window.hasBackdrop())
        window.minimiseBackdrop();
    else
        window.minimise();
}

// --- events

void MainWindow::onTimer(int id) {
    // The page timer, script timers, deferred page start and clock belong to the pages.
    if (pages_ && !closed_ && pages_->onTimer(id)) return;
    auto& loop = *services_.platform.loop;
    switch (id) {
    case kClockTimer: refreshClockObjects(); break;
    case kDeferredEntryTimer:
        loop.killTimer(kDeferredEntryTimer);
        {
            const auto& pages = project_.project.pages;
            if (currentPage_ >= 0 && currentPage_ < static_cast<int>(pages.size()))
                scripts_->run(pages[static_cast<size_t>(currentPage_)].enterScript);
        }
        break;
    case kPendingProjectTimer:
        if (!switching_) switchToPendingProject();
        break;
    case kInstancePollTimer:
        if (instance_)
            while (auto text = instance_->poll()) receiveCommandLine(*text);
        break;
    default: break;
    }
}

void MainWindow::onMessage(const platform::PostedMessage& message) {
    switch (message.id) {
    case kDeferredMoveMessage: services_.platform.window->moveTo({0, 0}); break;
    case kReleaseHandOverMessage: handedOver_.reset(); break;
    default: break;
    }
    presentChanges();
}

void MainWindow::onInput(const InputEvent& event) {
    if (closed_) return;
    auto& window = *services_.platform.window;
    auto& s = project_.project.settings;
    if (pages_) {
        // Where the pointer is, for the environment functions (mousex, mousey ...).
        auto& pointer = pages_->presenter().pointer();
        if (event.kind == InputEvent::Kind::PointerMove || event.kind == InputEvent::Kind::PointerDown ||
            event.kind == InputEvent::Kind::PointerUp) {
            pointer.x = event.x;
            pointer.y = event.y;
            bool down = event.kind != InputEvent::Kind::PointerUp;
            if (event.kind != InputEvent::Kind::PointerMove) {
                if (event.button == platform::PointerButton::Left) pointer.left = down;
                if (event.button == platform::PointerButton::Right) pointer.right = down;
            }
        }
    }
    switch (event.kind) {
    case InputEvent::Kind::KeyDown:
        // Alt+Enter switches between the window and the whole display (our own key).
        if (event.key == "Return" && (event.modifiers & platform::kModAlt)) {
            window.setFullscreen(!window.fullscreen());
            repaint();
            return;
        }
        // The keyboard shortcuts of the page's Script objects come first; Escape then cancels.
        if (pages_ && pages_->presenter().runKeyShortcut(event.key, event.modifiers)) break;
        if (event.key == "Escape") CancelClose();
        break;
    case InputEvent::Kind::PointerDown:
        if (event.button == platform::PointerButton::Left && s.dragWindow && !s.showCaption &&
            !hitsObject(event.x, event.y)) {
            dragging_ = true;
            dragPointer_ = {event.screenX, event.screenY};
            dragWindow_ = window.position();
            window.capturePointer(true);
        }
        break;
    case InputEvent::Kind::PointerMove:
        if (dragging_)
            window.moveTo({dragWindow_.x + event.screenX - dragPointer_.x,
                           dragWindow_.y + event.screenY - dragPointer_.y});
        break;
    case InputEvent::Kind::PointerUp:
        if (dragging_ && event.button == platform::PointerButton::Left) {
            dragging_ = false;
            window.capturePointer(false);
            return;  // no object action for the release that ends a drag
        }
        break;
    default: break;
    }
    presentChanges();
}

// --- a second copy's command line, and switching projects

void MainWindow::receiveCommandLine(const std::string& commandLine) {
    if (closed_) return;
    services_.platform.window->bringToFront();
    handedOver_ = commandLine.substr(0, kMaxCommandArgLength);
    CommandArgs args = SplitCommandLine(*handedOver_);
    SetCommandLineVariables(args);
    std::string first = args.empty() ? std::string() : args[0];
    services_.log.write("hand_over", {{"command_line", *handedOver_}, {"arguments", args}});
    if (!first.empty() && looksLikeProject(first)) {
        leavePage();
        scripts_->stopAll();
        pendingProject_ = first;
        pendingPage_.clear();
        services_.platform.loop->setTimer(kPendingProjectTimer, 100);
    } else {
        services_.platform.loop->post(platform::PostedMessage{kReleaseHandOverMessage, 0, 0, {}});
    }
}

void MainWindow::leavePage() {
    syncPage();
    const auto& pages = project_.project.pages;
    if (currentPage_ < 0 || currentPage_ >= static_cast<int>(pages.size())) return;
    scripts_->run(pages[static_cast<size_t>(currentPage_)].leaveScript);
    logPage("page_leave");
}

void MainWindow::switchToPendingProject() {
    if (pendingProject_.empty()) return;
    auto& loop = *services_.platform.loop;
    loop.killTimer(kPendingProjectTimer);
    switching_ = true;
    document::Project next;
    if (openProjectDocument(pendingProject_, services_.load, next)) {
        loop.killTimer(kPageTimer);
        loop.killTimer(kScriptTimer);
        pages_.reset();  // it refers to the project being replaced
        // The window keeps the size, frame and position of the first project.
        project_.project = std::move(next);
        project_.path = pendingProject_;
        project_.fromContainer = false;
        currentPage_ = 0;
        if (!pendingPage_.empty()) {
            int page = findPage(pendingPage_);
            if (page >= 0) currentPage_ = page;
        }
        loadPlugins();
        startPages();
        if (!pages_) {
            enterPageBookkeeping();
            repaint();
        }
        runEntryScript(false);
    }
    pendingProject_.clear();
    pendingPage_.clear();
    if (handedOver_ && !handedOver_->empty()) {
        SetCommandLineVariables(SplitCommandLine(*handedOver_));
        loop.post(platform::PostedMessage{kReleaseHandOverMessage, 0, 0, {}});
    }
    switching_ = false;
}

}  // namespace kvr::shell
