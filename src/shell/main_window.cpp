#include "shell/main_window.h"

#include <sys/resource.h>

#include <algorithm>

#include "base/ascii.h"
#include "presentation/browser_objects.h"
#include "presentation/flash_exchange.h"
#include "shell/window_layout.h"

namespace kvr::shell {

using platform::InputEvent;
using platform::WindowLayer;

MainWindow::MainWindow(ShellServices services, LoadedProject project, StartRequest request)
    : services_(services), request_(std::move(request)) {
    const auto& settings = project.project.settings;
    if (settings.soundOutput != 0 && services_.platform.audio) {
        audio::PlaybackHost host{services_.platform.messages.get(), &services_.log,
                                 services_.platform.loop.get(), settings.quietSoundErrors != 0};
        audio::DecoderOptions options;
        options.soundfont = services_.soundfont;
        options.accurateMp3 = settings.accurateMp3 != 0;
        audio_ = std::make_unique<audio::PlaybackService>(*services_.platform.audio, host, options);
        audio_->setCdOpener(audio::PlaybackService::cdOpenerFor(
            services_.drives.cdFolder.value_or(""), options, &services_.log));
    }
    media::SpeechHost speechHost;
    speechHost.sound = audio_ ? &audio_->engine() : nullptr;
    speechHost.log = &services_.log;
    speechHost.codepage = services_.load.codepage;
    speech_ = std::make_unique<media::SpeechService>(speechHost);
    printer_ = std::make_unique<media::PrintSpooler>(
        services_.print, media::PrintHost{&services_.log, services_.platform.dialogs.get()});
    session_ = makeSession(std::move(project));
    services_.platform.loop->setHandler(this);
}

MainWindow::~MainWindow() {
    if (services_.platform.loop) services_.platform.loop->setHandler(nullptr);
}

std::unique_ptr<ProjectSession> MainWindow::makeSession(LoadedProject project,
                                                        script::VariableStore carried) {
    SessionServices s{
        services_.platform,
        services_.log,
        services_.load.codepage,
        [this] { ConfirmClose(); },
        [this](const std::string& path, const std::string& page) { requestProject(path, page); },
        [this] { Minimise(); },
        services_.playerProgram,
        services_.scriptLineBudget,
        audio_.get(),
        &services_.settings,
        &currentFile_,
        [this] { startPlacementCancelled_ = true; },
        services_.drives};
    s.songList = &songList_;
    s.flash = services_.flash;
    s.flashState = &flashState_;
    s.browser = services_.browser;
    s.browserSettles = services_.browserSettles;
    s.speech = speech_.get();
    s.printer = printer_.get();
    return std::make_unique<ProjectSession>(std::move(project), std::move(s), std::move(carried));
}

void MainWindow::attachInstanceServer(InstanceServer* server) {
    instance_ = server;
    if (instance_ && instance_->listening())
        services_.platform.loop->setTimer(kInstancePollTimer, 100);
}

// --- start-up

void MainWindow::initialise() {
    auto& window = *services_.platform.window;
    screen_ = window.screenSize();
    applyDisplayMode();
    setUpWindow();
    showBackdrop();
    int startPage = 0;
    if (!request_.startPageName.empty())
        startPage = std::max(0, session_->findPage(request_.startPageName));
    applyProcessPriority();
    // Displays with a palette do not exist here, so the low-colour project or page never applies.
    startSoundEngine();
    window.show();
    initialised_ = true;
    session_->enterStartPage(startPage);
    // Locking the task-switching keys is left to the desktop: a player cannot take them away
    // from the user on a Linux desktop.
    SetCommandLineVariables(request_.args);
    // The first picture shows the page as its entry script left it; a script that waits
    // (video, MoveTo, Refresh) runs 10 ms later, once the window shows the page.
    session_->runEntryScript(10);
    session_->present(true);
}

void MainWindow::applyDisplayMode() {
    auto& s = session_->project().settings;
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
    auto& s = session_->project().settings;
    auto& window = *services_.platform.window;
    bool caption = s.showCaption != 0;
    window.setFrame(caption, s.allowMinimize != 0);
    platform::Size client{std::max(1, s.windowWidth), std::max(1, s.windowHeight)};
    // Client sizes beyond any screen are clamped so that a damaged document cannot ask for a
    // window of gigabytes.
    const int side = std::max(1, services_.maxClientSide);
    client.width = std::min(client.width, side);
    client.height = std::min(client.height, side);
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
        const auto& mask = session_->project().windowShapeMask;
        if (mask.present && mask.width > 0 && mask.height > 0)
            region = maskRegion(mask.width, mask.height, mask.bytes);
        else if (!session_->project().windowShapePoints.empty()) {
            std::vector<platform::Point> pts;
            for (auto& p : session_->project().windowShapePoints) pts.push_back({p.x, p.y});
            region = polygonRegion(pts, client);
        }
        if (!region.empty()) window.setShape(region);
    }
}

void MainWindow::showBackdrop() {
    auto& s = session_->project().settings;
    if (!s.backdrop) return;
    BackdropPicture pic;
    if (!s.backdropPicture.empty()) {
        pic.width = s.backdropPicture.width;
        pic.height = s.backdropPicture.height;
        pic.rgb = s.backdropPicture.rgb.data();
    }
    platform::Size screen = services_.platform.window->screenSize();
    std::vector<uint32_t> pixels =
        paintBackdrop(screen, s.backdropColor, s.backdropPictureMode, pic);
    services_.platform.window->showBackdrop(
        platform::FrameView{pixels.data(), screen.width, screen.height, screen.width},
        s.firstWindowLayer != 0);
}

void MainWindow::applyProcessPriority() {
    switch (session_->project().settings.processPriority) {
    case 0: setpriority(PRIO_PROCESS, 0, -5); break;  // needs the right to raise; ignored without
    case 2: setpriority(PRIO_PROCESS, 0, 19); break;
    default: break;
    }
}

void MainWindow::startSoundEngine() {
    const int output = session_->project().settings.soundOutput;
    int status = 0;
    if (audio_) {
        // DirectSound and waveform output both become the platform's audio device.
        audio_->startEngine(output == 2 ? 2 : 1);
        status = audio_->status();
    }
    session_->variables().setNumber("CBK_Error", status);
}

void MainWindow::SetCommandLineVariables(const CommandArgs& args) {
    script::VariableStore& vars = session_->variables();
    vars.setText("CmdLineParam$[0]", std::to_string(args.size()));
    for (size_t i = 0; i < args.size(); ++i)
        vars.setText("CmdLineParam$[" + std::to_string(i + 1) + "]", args[i]);
    if (auto* object = session_->findReservedObject("CBK_CMDLINE"))
        session_->runObjectScript(*object);
}

// --- drawing

void MainWindow::repaint() {
    if (!initialised_ || closed_) return;
    session_->present(true);
}

// --- closing

void MainWindow::CancelClose() {
    if (closed_) return;
    if (auto* object = session_->findReservedObject("CBK_EXIT")) {
        object->hidden = 0;
        object->shown = 1;
        session_->runObjectScript(*object);
        repaint();
        return;
    }
    ConfirmClose();
}

void MainWindow::ConfirmClose() {
    if (closed_) return;
    session_->shutDown();
    services_.platform.loop->killTimer(kPendingProjectTimer);
    if (audio_) audio_->stopEngine();
    auto& s = session_->project().settings;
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
    if (closed_) return;
    // The page timer, script timers, deferred page start and clock belong to the pages.
    if (session_->onTimer(id)) return;
    switch (id) {
    case kPendingProjectTimer:
        if (!switching_) switchToPendingProject();
        break;
    case audio::PlaybackService::kPollTimer:
        if (audio_) audio_->poll();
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
    case kDeferredMoveMessage:
        if (!startPlacementCancelled_) services_.platform.window->moveTo({0, 0});
        break;
    case kReleaseHandOverMessage: handedOver_.reset(); break;
    case presentation::kBrowserLinkMessage:
        if (!closed_) session_->followLink(message.text);
        break;
    case presentation::kFlashScriptMessage:
        if (!closed_) session_->runHandedScript(message.text);
        break;
    case audio::PlaybackService::kStreamEndMessage:
        if (!closed_) session_->streamEnded(static_cast<int>(message.first));
        break;
    default: break;
    }
    if (!closed_) session_->present();
}

void MainWindow::onInput(const InputEvent& event) {
    if (closed_) return;
    auto& window = *services_.platform.window;
    auto& s = session_->project().settings;
    // Where the pointer is, for the environment functions (mousex, mousey ...).
    session_->notePointer(event);
    // A modal dialog of the player's own takes everything; the page gets nothing meanwhile.
    if (session_->modalInput(event)) {
        session_->present();
        return;
    }
    const bool left = event.button == platform::PointerButton::Left;
    switch (event.kind) {
    case InputEvent::Kind::KeyDown:
        // Alt+Enter switches between the window and the whole display (our own key).
        if (event.key == "Return" && (event.modifiers & platform::kModAlt)) {
            window.setFullscreen(!window.fullscreen());
            repaint();
            return;
        }
        session_->keyDown(event.key, event.modifiers);
        if (event.key == "Escape") CancelClose();
        break;
    case InputEvent::Kind::Text: session_->typed(event.text); break;
    case InputEvent::Kind::PointerDown:
        if (!left) {
            session_->rightDown(event.x, event.y);
            break;
        }
        // A press on no object drags the window by its page when the project allows it; never
        // in full screen, where the window has nowhere to go.
        if (!session_->pointerDown(event.x, event.y, false, event.modifiers) && s.dragWindow &&
            !s.showCaption && !window.fullscreen()) {
            dragging_ = true;
            dragPointer_ = {event.screenX, event.screenY};
            dragWindow_ = window.position();
            window.capturePointer(true);
        }
        break;
    case InputEvent::Kind::DoubleClick:
        if (left)
            session_->pointerDown(event.x, event.y, true, event.modifiers);
        else
            session_->rightDown(event.x, event.y);
        break;
    case InputEvent::Kind::PointerMove:
        if (dragging_)
            window.moveTo({dragWindow_.x + event.screenX - dragPointer_.x,
                           dragWindow_.y + event.screenY - dragPointer_.y});
        else
            session_->pointerMove(event.x, event.y);
        break;
    case InputEvent::Kind::PointerUp:
        if (!left) {
            session_->rightUp(event.x, event.y);
            break;
        }
        if (dragging_) {
            dragging_ = false;
            window.capturePointer(false);
            return;  // no object action for the release that ends a drag
        }
        session_->pointerUp(event.x, event.y);
        break;
    case InputEvent::Kind::Wheel: session_->wheel(event.x, event.y, event.wheel); break;
    case InputEvent::Kind::Drop: session_->drop(event.x, event.y, event.files); break;
    default: break;
    }
    if (!closed_) session_->present();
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
        session_->leavePage();
        session_->stopScripts();
        pendingProject_ = first;
        pendingPage_.clear();
        services_.platform.loop->setTimer(kPendingProjectTimer, 100);
    } else {
        services_.platform.loop->post(platform::PostedMessage{kReleaseHandOverMessage, 0, 0, {}});
    }
}

void MainWindow::requestProject(const std::string& path, const std::string& page) {
    if (closed_ || path.empty()) return;
    // Opened once the scripts have ended: the page is left now, the switch follows on the timer.
    session_->leavePage();
    session_->stopScripts();
    pendingProject_ = path;
    pendingPage_ = ascii::trimCopy(page, " ");
    services_.platform.loop->setTimer(kPendingProjectTimer, 100);
}

void MainWindow::switchToPendingProject() {
    if (pendingProject_.empty()) return;
    // The session that runs a script cannot be replaced under it: the timer fires again.
    if (session_->scriptRunning()) return;
    auto& loop = *services_.platform.loop;
    loop.killTimer(kPendingProjectTimer);
    switching_ = true;
    LoadedProject next;
    // A damaged file that yields no page at all must not replace the project that plays.
    if (OpenProjectDocument(pendingProject_, services_.load, next.project) &&
        !next.project.pages.empty()) {
        // The window keeps the size, frame and position of the first project; the variables
        // go on into the next one.
        next.path = pendingProject_;
        session_->shutDown();
        std::unique_ptr<ProjectSession> previous = std::move(session_);
        session_ = makeSession(std::move(next), std::move(previous->variables()));
        previous.reset();
        int startPage = 0;
        if (!pendingPage_.empty()) startPage = std::max(0, session_->findPage(pendingPage_));
        session_->enterStartPage(startPage);
        session_->runEntryScript(1);
        session_->present(true);
    } else {
        // A file that is no readable project leaves this one playing, quietly.
        session_->resumeScripts();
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
