/*
 * Builds the page display for one opened project. create wires the script engine's runner,
 * evaluator and executor to a new Presenter and sends file names through the project's path macros
 * and drive table. It also installs command handlers and hosts that the destructor removes again.
 * Frames are painted into a surface sized to the window's client area and handed to the window.
 * Timers go to the presenter first, and a handled one repaints.
 */
#include "shell/page_view.h"

#include <unistd.h>

#include <optional>

#include "gfx/font.h"
#include "gfx/surface.h"
#include "presentation/environment.h"
#include "presentation/picture_files.h"
#include "presentation/presenter.h"
#include "script/commands/object_page_commands.h"
#include "script/command_executor.h"
#include "script/evaluator.h"
#include "script/runner.h"
#include "shell/host_path.h"
#include "shell/temp_folder.h"

namespace kvr::shell {

namespace {

// Forwards the runner's repaint requests to the presentation.
class PresenterRunnerHost : public script::RunnerHost {
public:
    PresenterRunnerHost(presentation::Presenter& presenter, std::function<void()> exitPlayer)
        : presenter_(presenter), exit_(std::move(exitPlayer)) {}
    // The bool argument is ignored; every request invalidates just the given area.
    void invalidate(const script::ScreenRect& area, bool) override { presenter_.invalidate(area); }
    void invalidateWindow() override { presenter_.invalidateAll(); }
    void exitPlayer() override {
        if (exit_) exit_();
    }

private:
    presentation::Presenter& presenter_;
    std::function<void()> exit_;
};

// File names in script functions (nol, strtofile ...) go through the same path macros and host
// paths as the pages' own; message boxes go where the shell sends them.
class PathEvalHost : public script::EvalHost {
public:
    using Map = std::function<std::string(const std::string&)>;
    PathEvalHost(Map expand, Map host, script::EvalHost* shell)
        : expand_(std::move(expand)), host_(std::move(host)), shell_(shell) {}
    std::string expandPath(const std::string& text) override { return expand_(text); }
    std::string hostFileName(const std::string& expanded) override { return host_(expanded); }
    // Message boxes go to the evaluator's former host when there was one; otherwise there is no
    // sink.
    platform::MessageSink* messageSink() override { return shell_ ? shell_->messageSink() : nullptr; }

private:
    Map expand_, host_;
    script::EvalHost* shell_;
};

}  // namespace

struct PageView::Impl {
    PageViewServices services;
    ScriptBridge::EngineParts engine;
    // The evaluator's host from before create replaced it; the destructor puts it back.
    script::EvalHost* previousHost = nullptr;
    HostPathContext hostPaths;
    // Optional because the expander can only be built in create, once the folder table is known.
    std::optional<PathExpander> paths;
    gfx::FontLibrary fonts;
    gfx::Surface frame;
    std::unique_ptr<presentation::Presenter> presenter;
    std::unique_ptr<PathEvalHost> pathHost;
    std::unique_ptr<presentation::EnvironmentHost> environment;
    std::unique_ptr<PresenterRunnerHost> runnerHost;

    // services is declared before fonts, so the log pointer captured here refers to a member
    // already built.
    Impl(PageViewServices s, ScriptBridge::EngineParts parts)
        : services(std::move(s)),
          engine(parts),
          fonts(
              [log = &services.log](std::string_view text) {
                  log->write("font_substitution", {{"text", std::string(text)}});
              },
              services.codepage) {}
};

std::unique_ptr<PageView> PageView::create(document::Project& project, PageViewServices services) {
    ScriptBridge::EngineParts parts = services.scripts.engine();
    // Without all three engine parts there is no view and the caller gets null.
    if (!parts.runner || !parts.evaluator || !parts.executor) return nullptr;
    auto impl = std::make_unique<Impl>(std::move(services), parts);
    Impl& m = *impl;

    // Stored and scripted file names: path macros first, then the host path.
    TempEnvironment env = TempEnvironment::fromProcess();
    // The drive table starts empty and no CD folder is given, so drive C is the project's folder
    // and <CD> is empty.
    ApplicationFolders folders =
        projectFolders(m.services.projectPath, m.hostPaths.drives, std::nullopt,
                       platformTempFolder(env), privateTempFolderPath(env));
    m.paths.emplace([folders] { return folders; },
                    [] { return std::string(); });

    presentation::PresenterServices ps;
    ps.runner = parts.runner;
    ps.evaluator = parts.evaluator;
    ps.messages = m.services.platform.messages.get();
    ps.loop = m.services.platform.loop.get();
    ps.log = &m.services.log;
    ps.fonts = &m.fonts;
    // Capturing m by reference holds because Impl lives on the heap and only its owning pointer
    // moves into PageView.
    ps.expandPath = [&m](const std::string& text) { return m.paths->expand(text); };
    ps.hostFileName = [&m](const std::string& expanded) {
        // A name on an unmapped or empty drive becomes an empty host name.
        return toHostPath(expanded, m.hostPaths).value_or(std::string());
    };
    ps.loadPicture = [](const std::string& path) { return presentation::loadPictureFile(path); };
    ps.imagesFolder = m.paths->folders().srcDir + "/Images";
    // The application's current file is set by the file dialogs of the file commands; until
    // one runs it is empty, as at start.
    ps.currentFile = [] { return std::string(); };
    ps.exitPlayer = m.services.exitPlayer;
    m.presenter = std::make_unique<presentation::Presenter>(project, ps);

    platform::Size client = m.services.platform.window->clientSize();
    m.presenter->setClientSize(gfx::Size{client.width, client.height});
    // At least 1x1, so a zero-sized client area still gets a surface.
    m.frame = gfx::Surface(std::max(1, client.width), std::max(1, client.height));

    script::commands::registerObjectPageCommands(*parts.executor, *m.presenter);
    m.runnerHost = std::make_unique<PresenterRunnerHost>(*m.presenter, m.services.exitPlayer);
    m.services.scripts.setRunnerHost(m.runnerHost.get());
    // The old host must be read before setHost below replaces it. It is kept for message boxes and
    // for restoring in the destructor.
    m.previousHost = parts.evaluator->host();
    m.pathHost = std::make_unique<PathEvalHost>(ps.expandPath, ps.hostFileName, m.previousHost);
    m.environment = std::make_unique<presentation::EnvironmentHost>(
        *m.presenter, m.services.platform.window.get(), m.pathHost.get());
    // From here every evaluator call goes to the environment host, which hands path questions on
    // to pathHost.
    parts.evaluator->setHost(m.environment.get());
    return std::unique_ptr<PageView>(new PageView(std::move(impl)));
}

PageView::PageView(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PageView::~PageView() {
    Impl& m = *impl_;
    m.engine.evaluator->setHost(m.previousHost);
    m.services.scripts.setRunnerHost(nullptr);
    // Every code below kCodeLimit is cleared, not only those registerObjectPageCommands installed,
    // so no handler keeps a reference to the presenter that dies with Impl.
    for (int32_t code = 0; code < script::CommandExecutor::kCodeLimit; ++code)
        m.engine.executor->setHandler(code, {});
}

presentation::Presenter& PageView::presenter() { return *impl_->presenter; }

void PageView::enterStartPage(int startPage) {
    auto& p = *impl_->presenter;
    // A start page of 0 leaves the stage's current index as it is.
    if (startPage > 0) p.stage().setCurrentIndex(startPage);
    if (p.stage().currentPage() == nullptr) return;  // a project without pages shows nothing
    p.enterPage();
    p.refreshClock();
    // The clock timer fires every 500 ms while the page is shown.
    impl_->services.platform.loop->setTimer(presentation::TIMER_CLOCK, 500);
    present(true);
}

void PageView::runEntryScript(uint32_t delayMs) { impl_->presenter->runEnterScript(delayMs); }

bool PageView::onTimer(int id) {
    bool handled = impl_->presenter->onTimer(id);
    if (handled) present();
    return handled;
}

void PageView::present(bool all) {
    Impl& m = *impl_;
    auto& window = *m.services.platform.window;
    platform::Size client = window.clientSize();
    // A resized window gets a new surface and a full repaint. For example, growing from 640x480 to
    // 800x600 replaces the frame and sets all.
    if (client.width != m.frame.width() || client.height != m.frame.height()) {
        m.frame = gfx::Surface(std::max(1, client.width), std::max(1, client.height));
        m.presenter->setClientSize(gfx::Size{client.width, client.height});
        all = true;
    }
    if (all) m.presenter->invalidateAll();
    gfx::Rect painted = m.presenter->paint(m.frame);
    // When nothing was painted and no full repaint was asked for, the window keeps its last frame.
    if (painted.empty() && !all) return;
    window.present(platform::FrameView{m.frame.data(), m.frame.width(), m.frame.height(), m.frame.width()});
}

int PageView::currentPage() { return impl_->presenter->stage().currentIndex(); }

void PageView::showPage(const std::string& name) {
    impl_->presenter->switchPage(-1, -1, -1, name);
    // Only what the page switch invalidated is painted.
    present();
}

void PageView::takeDown() { impl_->presenter->takeDownPage(); }

}  // namespace kvr::shell
