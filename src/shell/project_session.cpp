/*
 * Builds and runs one opened project. A private Parts record owns every service of the session in
 * construction order, and the ProjectSession constructor fills in the members that need the
 * others: path expansion, the presenter's services, plug-ins, Flash movies played by Ruffle inside
 * a web engine, the evaluator's environment, the program launcher and the pointer and keyboard
 * interaction. The public methods then forward to the presenter, the script engine or the
 * interaction. Pointer and key input is offered first to the web views over Browser objects, then
 * to Flash movies (except the wheel), and only then to the page's interaction. Whoever takes the
 * input triggers present(), which paints into the shared frame surface and hands it to the window.
 */
#include "shell/project_session.h"

#include <optional>

#include "document/name_lookup.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "media/browser_engine.h"
#include "media/plugin_objects.h"
#include "media/ruffle_player.h"
#include "presentation/browser_objects.h"
#include "presentation/commands/command_binding.h"
#include "presentation/environment.h"
#include "presentation/interaction.h"
#include "presentation/list_boxes.h"
#include "presentation/media_playback.h"
#include "presentation/panorama_viewer.h"
#include "presentation/picture_files.h"
#include "presentation/presenter.h"
#include "presentation/song_list_dialog.h"
#include "presentation/video_objects.h"
#include "script/compiler.h"
#include "shell/audio_page_media.h"
#include "shell/cursor_images.h"
#include "shell/host_path.h"
#include "shell/path_macros.h"
#include "shell/program_launcher.h"
#include "shell/session_application.h"
#include "shell/session_media.h"
#include "shell/temp_folder.h"

namespace kvr::shell {

namespace {

// Whether any page of the project (masters included) has an object of a kind.
bool hasObjectOfKind(const document::Project& project, int kind) {
    // Returns at the first object of the kind. A project with empty masters and no pages therefore
    // gives false.
    auto in = [kind](const document::Page& page) {
        for (const document::ObjectRecord& object : page.objects)
            if (object.kind == kind) return true;
        return false;
    };
    if (in(project.masterPage) || in(project.masterLayer)) return true;
    for (const document::Page& page : project.pages)
        if (in(page)) return true;
    return false;
}

// The constructor uses this test to decide whether a web engine is needed for Browser objects.
bool hasBrowserObject(const document::Project& project) {
    return hasObjectOfKind(project, document::KIND_BROWSER);
}

// The panorama viewer's own cursors stand for the desktop's move and resize shapes.
platform::SystemCursor panoramaSystemCursor(int number) {
    using namespace presentation;
    // Example: kPanoramaCursorUp gives the vertical sizing shape. Any number not listed, including
    // the project's other cursor numbers, falls back to the arrow. showCursor only uses this
    // mapping when the project has no image for the number.
    switch (number) {
    case kPanoramaCursorTurn: return platform::SystemCursor::SizeAll;
    case kPanoramaCursorUp:
    case kPanoramaCursorDown: return platform::SystemCursor::SizeNS;
    case kPanoramaCursorLeft:
    case kPanoramaCursorRight: return platform::SystemCursor::SizeWE;
    case kPanoramaCursorBand: return platform::SystemCursor::Hand;
    default: return platform::SystemCursor::Arrow;
    }
}

// A waiting script hands the message queue to the event loop.
class LoopPump : public script::MessagePump {
public:
    explicit LoopPump(platform::EventLoop& loop) : loop_(loop) {}
    // Runs one pump of the event loop. Returns false once the loop is quitting, so the waiting
    // caller can tell that the player is closing.
    bool dispatchPending() override {
        loop_.pump();
        return !loop_.quitting();
    }

private:
    // Refers to the loop held in SessionServices, which Parts builds before the pump and destroys
    // after it.
    platform::EventLoop& loop_;
};

// File names in script functions (nol, strtofile ...) go through the same path macros and host
// paths as the pages' own; message boxes go to the platform's.
class PathEvalHost : public script::EvalHost {
public:
    using Map = std::function<std::string(const std::string&)>;
    // The constructor passes the presenter's own expandPath and hostFileName functions, so script
    // functions resolve names exactly as the pages do.
    PathEvalHost(Map expand, Map host, platform::MessageSink* messages)
        : expand_(std::move(expand)), host_(std::move(host)), messages_(messages) {}
    std::string expandPath(const std::string& text) override { return expand_(text); }
    std::string hostFileName(const std::string& expanded) override { return host_(expanded); }
    platform::MessageSink* messageSink() override { return messages_; }

private:
    Map expand_, host_;
    platform::MessageSink* messages_;
};

// The face a font-library line is about: the first name it quotes ("font: 'Arial' is not
// installed; ..."), else the whole line.
std::string fontSubject(std::string_view text) {
    // Example: for "font: 'Arial' is not installed", open is 6 and close is 12, so substr(7, 5)
    // gives "Arial".
    const size_t open = text.find('\'');
    // close stays npos when there is no opening quote. The single check below therefore covers a
    // missing first quote as well as a missing second one, and both return the whole line.
    const size_t close = open == std::string_view::npos ? open : text.find('\'', open + 1);
    if (close == std::string_view::npos) return std::string(text);
    return std::string(text.substr(open + 1, close - open - 1));
}

}  // namespace

// Click actions that reach beyond the pages: other projects, programs, the window.
class SessionActions : public presentation::ClickActions {
public:
    SessionActions(SessionServices& services, ProgramLauncher& launcher)
        : services_(services), launcher_(launcher) {}
    // Each window action checks its callback first, because SessionServices may leave it empty;
    // the click then does nothing.
    void openProject(const std::string& path, const std::string& page) override {
        if (services_.openProject) services_.openProject(path, page);
    }
    void exitPlayer() override {
        if (services_.exitPlayer) services_.exitPlayer();
    }
    void minimise() override {
        if (services_.minimise) services_.minimise();
    }
    // Starts of programs, documents, folders and new player windows all go through the session's
    // one ProgramLauncher. `mode` takes the LaunchMode values.
    int launch(const std::string& target, const std::string& argument, int mode) override {
        return launcher_.launch(target, argument, mode);
    }

private:
    // Both references point into the same Parts record. services and launcher are declared before
    // actions there, so they outlive this object.
    SessionServices& services_;
    ProgramLauncher& launcher_;
};

// Members in construction order: each is built from those above it and destroyed before them.
struct ProjectSession::Parts : script::RunnerHost {
    // Built first and destroyed last. Every member below reads the platform, the log or the
    // settings through it.
    SessionServices services;
    LoadedProject loaded;
    HostPathContext hostPaths;
    // Empty until the constructor body emplaces it, once the drive mappings and folders are known.
    // expand() must not be called before then.
    std::optional<PathExpander> paths;
    // Reports substitutions through a lambda that holds &services.log. This is valid because
    // services is built before the fonts and destroyed after them.
    gfx::FontLibrary fonts;
    // Starts default-built; present() replaces it with a surface of the window's client size.
    gfx::Surface frame;
    LoopPump pump;
    // Takes this Parts as its RunnerHost. The runner's repaint requests use presenter, which stays
    // null until the constructor body creates it.
    script::Engine engine;
    std::unique_ptr<AudioPageMedia> media;
    // Plug-in and Flash objects; they outlive the presenter that draws them.
    std::unique_ptr<media::PluginObjects> plugins;
    // Declared after plugins but reset first by ~Parts, ahead of the presenter and the web engine.
    std::unique_ptr<media::FlashObjects> flash;
    // The web engine of Browser objects and Flash movies, made when the project has one of
    // them; it outlives the views, and the Flash player that makes its own.
    std::unique_ptr<presentation::BrowserEngine> browser;
    // Declared after browser, so it is destroyed before the engine whose views it uses.
    std::unique_ptr<media::RufflePlayerProvider> ruffle;
    // Declared after the media, plug-in, Flash, web-engine and Ruffle members, so it is destroyed
    // before all of them.
    std::unique_ptr<presentation::Presenter> presenter;
    std::unique_ptr<PathEvalHost> pathHost;
    std::unique_ptr<presentation::EnvironmentHost> environment;
    std::unique_ptr<CursorImages> cursors;
    std::unique_ptr<ProgramLauncher> launcher;
    std::unique_ptr<SessionActions> actions;
    std::unique_ptr<SessionMediaActions> sounds;
    std::unique_ptr<SessionApplication> application;
    // Used only when services.currentFile is null. The presenter's lambdas hold a pointer to it,
    // so it lives as long as the Parts.
    std::string ownCurrentFile;  // when the main window keeps none
    // Last member, so it is destroyed first; it refers to the presenter.
    std::unique_ptr<presentation::Interaction> interaction;

    // Only the members that need no folder work are built here. Everything held in a unique_ptr,
    // and paths, is set by the ProjectSession constructor body.
    Parts(LoadedProject project, SessionServices s)
        : services(std::move(s)),
          loaded(std::move(project)),
          fonts(
              [log = &services.log](std::string_view text) {
                  // Each substitution becomes a font_substitution log record and also a font
                  // diagnostic whose subject is the quoted face name.
                  log->write("font_substitution", {{"text", std::string(text)}});
                  log->diagnostic(platform::kDiagnosticFont, fontSubject(text), std::string(text));
              },
              services.codepage),
          pump(*services.platform.loop),
          engine(*services.platform.messages, pump, *this) {}
    // Flash movies' views go first, while the engine and the presenter they report to remain.
    ~Parts() override { flash.reset(); }

    std::string expand(const std::string& text) { return paths->expand(text); }
    std::string hostName(const std::string& expanded) {
        // A name with no host path gives an empty string rather than an error.
        return toHostPath(expanded, hostPaths).value_or(std::string());
    }

    // The runner's repaint and exit requests.
    void invalidate(const script::ScreenRect& area, bool) override { presenter->invalidate(area); }
    // Like invalidate, this requires the presenter, so the runner must not ask for repaints before
    // construction ends.
    void invalidateWindow() override { presenter->invalidateAll(); }
    void exitPlayer() override {
        if (services.exitPlayer) services.exitPlayer();
    }
};

// The steps run in dependency order: carried variables, then folders and paths, then presenter
// services and media, then the Flash and web-engine setup, then the presenter. After the presenter
// come the evaluator's environment, the launcher and actions, and finally the interaction together
// with its page hook.
ProjectSession::ProjectSession(LoadedProject project, SessionServices services,
                               script::VariableStore carried)
    : parts_(std::make_unique<Parts>(std::move(project), std::move(services))) {
    Parts& m = *parts_;
    // Replaces the engine's store before any script can run, so the new project starts with the
    // old project's values.
    m.engine.variables() = std::move(carried);

    // Stored and scripted file names: path macros first, then the host path.
    TempEnvironment env = TempEnvironment::fromProcess();
    // Entries the user's settings got wrong are left out; the command line's were checked.
    applyDriveMappings(m.services.drives, m.hostPaths.drives);
    ApplicationFolders folders =
        projectFolders(m.loaded.path, m.hostPaths.drives, m.services.drives.cdFolder,
                       platformTempFolder(env), privateTempFolderPath(env));
    // folders is captured by value, so the expander keeps its own copy after this local goes away.
    m.paths.emplace([folders] { return folders; }, [] { return std::string(); });

    presentation::PresenterServices ps;
    ps.runner = &m.engine.runner();
    ps.evaluator = &m.engine.evaluator();
    ps.messages = m.services.platform.messages.get();
    ps.loop = m.services.platform.loop.get();
    ps.log = &m.services.log;
    ps.fonts = &m.fonts;
    // m is the heap-held Parts, whose address is fixed for the session's life. Every lambda below
    // that captures it by reference stays valid until the session is destroyed.
    ps.expandPath = [&m](const std::string& text) { return m.expand(text); };
    ps.hostFileName = [&m](const std::string& expanded) { return m.hostName(expanded); };
    ps.loadPicture = [](const std::string& path) { return presentation::loadPictureFile(path); };
    // Example: a srcDir of "/opt/kvr" gives "/opt/kvr/Images".
    ps.imagesFolder = m.paths->folders().srcDir + "/Images";
    ps.playerFolder = m.paths->folders().srcDir;
    // The application's current file: empty at start, then the file last chosen in a dialog.
    std::string* currentFile = m.services.currentFile ? m.services.currentFile : &m.ownCurrentFile;
    ps.currentFile = [currentFile] { return *currentFile; };
    ps.setCurrentFile = [currentFile](const std::string& path) { *currentFile = path; };
    ps.dialogs = m.services.platform.dialogs.get();
    // The song list's editor: the "List" dialog, answered by the platform where it has one
    // (headless sessions), else drawn by the player.
    if (platform::Dialogs* dialogs = ps.dialogs; dialogs != nullptr && dialogs->hasListEditor())
        ps.editSongList = [dialogs](const std::vector<std::string>& entries) {
            return dialogs->editList("List", entries);
        };
    else
        ps.drawSongListEditor = true;
    ps.clipboard = m.services.platform.clipboard.get();
    ps.programWindows = m.services.platform.programWindows.get();
    ps.settings = m.services.settings;
    ps.exitPlayer = [&m] { m.exitPlayer(); };
    ps.clock = m.services.platform.clock.get();
    ps.audio = m.services.audio;
    ps.songList = m.services.songList;
    ps.speech = m.services.speech;
    ps.printer = m.services.printer;
    ps.codepage = m.services.codepage;
    // Without a playback service, ps.sound and ps.media stay null.
    if (m.services.audio) ps.sound = &m.services.audio->engine();
    if (m.services.audio)
        m.media = std::make_unique<AudioPageMedia>(*m.services.audio, ps.hostFileName);
    ps.media = m.media.get();
    // Every Plug-in object's library is loaded and set up once the project is open.
    m.plugins = std::make_unique<media::PluginObjects>(
        media::PluginServices{ps.expandPath, ps.hostFileName, ps.playerFolder, &m.services.log});
    // Runs after paths is set, because the plug-in services expand and map file names.
    m.plugins->setUp(m.loaded.project);
    ps.plugins = m.plugins.get();
    media::FlashServices flash;
    flash.messages = m.services.platform.messages.get();
    flash.log = &m.services.log;
    flash.expandPath = ps.expandPath;
    flash.hostFileName = ps.hostFileName;
    // Checks m.launcher because the launcher is only created further down in this constructor. A
    // launch asked for before then is dropped.
    flash.launch = [&m](const std::string& program, const std::string& parameters) {
        if (m.launcher) m.launcher->launch(program, parameters, kLaunchProgram);
    };
    flash.quietInstall = m.loaded.project.settings.quietFlashInstall != 0;
    flash.mode = media::flashMode(m.services.flash, m.services.settings);
    flash.state = m.services.flashState;
    // Flash movies play through Ruffle in a web view, when both are there.
    std::string ruffleFolder;
    std::string noRuffle;  // why Flash movies cannot play, when they cannot
    // Ruffle is only looked for in Auto mode and when some page or master holds a Flash object.
    // Otherwise ruffleFolder stays empty and no reason is reported.
    if (flash.mode == media::FlashMode::Auto &&
        hasObjectOfKind(m.loaded.project, document::KIND_FLASH)) {
        std::string configured;
        if (m.services.settings != nullptr)
            configured =
                m.services.settings->getString(media::kFlashSection, media::kRuffleFolderKey)
                    .value_or(std::string());
        // The configured folder is empty without settings or without the RuffleFolder key.
        // findRuffleFolder is then left to search on its own.
        ruffleFolder = media::findRuffleFolder(configured, m.services.playerProgram);
        if (ruffleFolder.empty())
            noRuffle = configured.empty()
                           ? std::string(
                                 "the Ruffle web player is not installed beside the "
                                 "player (share/kvrplayer/ruffle)")
                           : "the folder " + configured +
                                 " (setting \"RuffleFolder\") holds no Ruffle web player";
        else if (m.services.browser == "none")
            noRuffle = "web engines are turned off (--browser none)";
        // Clearing the folder whenever there is a reason keeps the steps below from creating a web
        // engine only for Flash.
        if (!noRuffle.empty()) ruffleFolder.clear();
    }
    // After the clearing above, a "none" setting can only reach this branch through Browser
    // objects. In that case it records the reason and creates no engine.
    if (hasBrowserObject(m.loaded.project) || !ruffleFolder.empty()) {
        if (m.services.browser == "none")
            ps.browserUnavailable = "web engines are turned off (--browser none)";
        else
            m.browser =
                media::createBrowserEngine(ps.browserUnavailable, m.services.browserSettles);
        // May be null, either with "none" or when the engine could not be created.
        ps.browser = m.browser.get();
        ps.browserSettles = m.services.browserSettles;
    }
    // A Ruffle provider needs both a running engine and a usable folder.
    if (m.browser && !ruffleFolder.empty()) {
        media::RuffleServices rs;
        rs.engine = m.browser.get();
        rs.folder = ruffleFolder;
        rs.settles = m.services.browserSettles;
        rs.log = &m.services.log;
        rs.hostFileName = ps.hostFileName;
        // Checks m.presenter because the presenter is only created further down in this
        // constructor.
        rs.invalidate = [&m](const document::ObjectRecord& object) {
            if (m.presenter)
                m.presenter->invalidate(script::ScreenRect{object.rect.left, object.rect.top,
                                                           object.rect.right, object.rect.bottom});
        };
        platform::EventLoop* loop = m.services.platform.loop.get();
        // Posts the script text as a kFlashScriptMessage, so it reaches the session later through
        // the event loop rather than running inside the Ruffle callback. Without a loop the text
        // is dropped.
        rs.handOverScript = [loop](const std::string& text) {
            if (loop != nullptr)
                loop->post(platform::PostedMessage{presentation::kFlashScriptMessage, 0, 0, text});
        };
        rs.viewsChanged = [&m](int delta) {
            if (m.presenter) m.presenter->browsers().otherViewsChanged(delta);
        };
        m.ruffle = std::make_unique<media::RufflePlayerProvider>(std::move(rs));
        flash.provider = m.ruffle.get();
    } else if (!ruffleFolder.empty()) {
        noRuffle = ps.browserUnavailable.empty() ? std::string("the web engine did not start")
                                                 : ps.browserUnavailable;
    }
    // At most one Flash diagnostic per session, naming why movies will not play.
    if (!noRuffle.empty())
        m.services.log.diagnostic(platform::kDiagnosticComponent, "Flash Player",
                                  noRuffle + ": Flash movies are not played");
    // Flash objects are made in every session, with or without a provider.
    m.flash = std::make_unique<media::FlashObjects>(std::move(flash));
    ps.flash = m.flash.get();
    m.presenter = std::make_unique<presentation::Presenter>(m.loaded.project, ps);
    // The random generator starts from the clock the page shows (fixed in a headless run).
    m.engine.evaluator().seedRandom(
        static_cast<uint32_t>(m.presenter->clock().secondsSinceEpoch()));
    // Zero leaves the runner's budget as it is.
    if (m.services.scriptLineBudget != 0)
        m.engine.runner().setLineBudget(m.services.scriptLineBudget);

    presentation::commands::registerCommands(m.engine.commands(), *m.presenter);
    m.pathHost = std::make_unique<PathEvalHost>(ps.expandPath, ps.hostFileName,
                                                m.services.platform.messages.get());
    m.environment = std::make_unique<presentation::EnvironmentHost>(
        *m.presenter, m.services.platform.window.get(), m.pathHost.get());
    // Until this point the evaluator has no host for environment functions and file names.
    m.engine.evaluator().setHost(m.environment.get());

    // The pointer and the keyboard.
    platform::Platform& platform = m.services.platform;
    m.cursors = std::make_unique<CursorImages>(m.loaded.project);
    // The runner is read from the settings each time a session starts. An empty runner makes
    // Windows programs fail with a message.
    m.launcher = std::make_unique<ProgramLauncher>(LauncherServices{
        *platform.processes, *platform.messages, ps.expandPath, ps.hostFileName,
        m.services.playerProgram, windowsRunner(m.services.settings), &m.services.log});
    m.actions = std::make_unique<SessionActions>(m.services, *m.launcher);
    m.application = std::make_unique<SessionApplication>(
        *platform.window, *m.launcher,
        ApplicationWindowActions{m.services.minimise, m.services.openProject,
                                 m.services.cancelStartPlacement});
    // Set after construction because the presenter and the launcher must exist first.
    m.presenter->services().application = m.application.get();
    presentation::InteractionServices is;
    is.loop = platform.loop.get();
    is.log = &m.services.log;
    is.clipboard = platform.clipboard.get();
    is.actions = m.actions.get();
    // Sound actions exist only with a playback service, so is.media and mediaActions stay null
    // without one.
    if (m.services.audio)
        m.sounds = std::make_unique<SessionMediaActions>(
            *m.services.audio, m.loaded.project,
            audio::MediaHost{ps.expandPath,
                             ps.hostFileName,
                             {},
                             m.paths->folders().privateTempFolder,
                             platform.messages.get(),
                             platform.dialogs.get(),
                             &m.presenter->songList(),
                             &m.services.log});
    if (m.sounds) m.sounds->setVideos(&m.presenter->videos());
    is.media = m.sounds.get();
    if (m.sounds) m.presenter->services().mediaActions = &m.sounds->executor();
    is.codepage = m.services.codepage;
    is.cursorAvailable = [&m](int number) { return m.cursors->image(number) != nullptr; };
    // Prefers the project's own cursor image. Numbers without an image get the nearest system
    // cursor.
    is.showCursor = [&m](int number) {
        if (const platform::CursorImage* image = m.cursors->image(number))
            m.services.platform.window->setCursorImage(*image);
        else
            m.services.platform.window->setCursor(panoramaSystemCursor(number));
    };
    is.capturePointer = [&m](bool on) { m.services.platform.window->capturePointer(on); };
    m.interaction = std::make_unique<presentation::Interaction>(*m.presenter, std::move(is));
    // Set last, because the hook calls the interaction, which exists only from here on.
    m.presenter->setPageEnteredHook([&m] { m.interaction->pageEntered(); });
}

// Defined here, where Parts is complete, so that the unique_ptr can destroy it.
ProjectSession::~ProjectSession() = default;

document::Project& ProjectSession::project() { return parts_->loaded.project; }
const LoadedProject& ProjectSession::loaded() const { return parts_->loaded; }
script::Engine& ProjectSession::engine() { return parts_->engine; }
presentation::Presenter& ProjectSession::presenter() { return *parts_->presenter; }

void ProjectSession::enterStartPage(int startIndex) { presenter().enterStartPage(startIndex); }

void ProjectSession::runEntryScript(uint32_t delayMs) { presenter().runEnterScript(delayMs); }

void ProjectSession::leavePage() { presenter().leaveCurrentPage(); }

void ProjectSession::stopScripts() { engine().runner().stopAll(); }

void ProjectSession::resumeScripts() { engine().runner().pageEntered(); }

bool ProjectSession::scriptRunning() { return engine().runner().inRun(); }

void ProjectSession::shutDown() {
    // Scripts are stopped first, so none is still running while the presenter takes the page down.
    stopScripts();
    presenter().shutDown();
}

int ProjectSession::currentPage() { return presenter().stage().currentIndex(); }

int ProjectSession::findPage(const std::string& name) {
    return document::FindPageIndex(project(), name);
}

document::ObjectRecord* ProjectSession::findReservedObject(const std::string& name) {
    // The current page is passed because the lookup falls back to it after the master layer and
    // the master page.
    return document::FindReservedObject(project(), name, presenter().stage().currentPage());
}

void ProjectSession::runObjectScript(const document::ObjectRecord& object) {
    engine().run(object.script);
}

void ProjectSession::runHandedScript(const std::string& text) {
    // Compiled into a block of its own and run once, whatever the compiler said about it.
    script::ScriptBlock block;
    // Compiler messages go to the platform's message sink, and the block runs even if compiling
    // reported errors.
    script::compileScript(text, block, *parts_->services.platform.messages);
    engine().runner().run(block);
}

void ProjectSession::followLink(const std::string& link) {
    // Follows the link, then shows whatever page or drawing the link changed.
    presenter().followLink(link);
    present();
}

void ProjectSession::streamEnded(int slot) {
    presenter().media().streamEnded(slot);
    present();
}

bool ProjectSession::onTimer(int id) {
    // Short-circuits: the interaction only sees the id when the presenter did not handle it.
    bool handled = presenter().onTimer(id) || parts_->interaction->onTimer(id);
    if (handled) present();
    return handled;
}

void ProjectSession::present(bool all) {
    Parts& m = *parts_;
    auto& window = *m.services.platform.window;
    platform::Size client = window.clientSize();
    // Example: a window resized from 640x480 to 800x600 gets a new 800x600 surface, and the whole
    // page is redrawn. A client size of 0 still gives a surface of at least 1x1.
    if (client.width != m.frame.width() || client.height != m.frame.height()) {
        m.frame = gfx::Surface(std::max(1, client.width), std::max(1, client.height));
        m.presenter->setClientSize(gfx::Size{client.width, client.height});
        all = true;
    }
    if (all) m.presenter->invalidateAll();
    gfx::Rect painted = m.presenter->paint(m.frame);
    const bool layersChanged = m.presenter->takeLayersChanged();
    // Nothing painted, no full redraw and no layer change: the window keeps its last frame.
    if (painted.empty() && !all && !layersChanged) return;
    // Layers first, then the interaction's overlay, then a modal dialog on top of everything.
    m.presenter->paintLayers(m.frame);
    m.interaction->paintOverlay(m.frame);
    if (presentation::SongListDialog* dialog = m.presenter->modal()) dialog->paint(m.frame);
    // The row stride equals the width, measured in pixels.
    window.present(
        platform::FrameView{m.frame.data(), m.frame.width(), m.frame.height(), m.frame.width()});
}

void ProjectSession::notePointer(const platform::InputEvent& event) {
    using Kind = platform::InputEvent::Kind;
    if (event.kind != Kind::PointerMove && event.kind != Kind::PointerDown &&
        event.kind != Kind::PointerUp)
        return;
    auto& pointer = presenter().pointer();
    pointer.x = event.x;
    pointer.y = event.y;
    // A move updates only the position. A press or release also sets the left or right flag, and
    // other buttons change only the position.
    if (event.kind == Kind::PointerMove) return;
    const bool down = event.kind == Kind::PointerDown;
    if (event.button == platform::PointerButton::Left) pointer.left = down;
    if (event.button == platform::PointerButton::Right) pointer.right = down;
}

bool ProjectSession::modalInput(const platform::InputEvent& event) {
    presentation::SongListDialog* dialog = presenter().modal();
    if (dialog == nullptr) return false;
    dialog->input(event);
    // Marks the layers changed, so the next present() shows the dialog's new state even if nothing
    // else was painted.
    presenter().noteLayersChanged();
    return true;
}

// Web views over Browser objects take the pointer over them and, once pressed, the keyboard.
// Flash movies take the pointer over them the same way.
bool ProjectSession::flashPointer(presentation::FlashPointer kind, int x, int y, bool right) {
    // Only a Flash movie that took the event causes a present().
    if (!parts_->flash || !parts_->flash->pointer(kind, x, y, right)) return false;
    present();
    return true;
}

void ProjectSession::pointerMove(int x, int y) {
    if (presenter().browsers().pointerMove(x, y)) {
        present();
        return;
    }
    // Order of offers: web view, then Flash movie, then the page's interaction.
    if (flashPointer(presentation::FlashPointer::Move, x, y, false)) return;
    parts_->interaction->pointerMove(x, y);
}

bool ProjectSession::pointerDown(int x, int y, bool doubleClick, unsigned modifiers) {
    // A full-screen video covers the page: the click only leaves full screen.
    if (presenter().videos().leaveFullScreen()) return true;
    if (presenter().browsers().pointerDown(x, y, false, modifiers)) {
        // A web view took the press, so a Flash movie loses the keyboard focus.
        if (parts_->flash) parts_->flash->dropFocus();
        present();
        return true;
    }
    if (flashPointer(presentation::FlashPointer::Down, x, y, false)) return true;
    return parts_->interaction->pointerDown(x, y, doubleClick, modifiers);
}

void ProjectSession::pointerUp(int x, int y) {
    if (presenter().browsers().pointerUp(x, y, false)) {
        present();
        return;
    }
    if (flashPointer(presentation::FlashPointer::Up, x, y, false)) return;
    parts_->interaction->pointerUp(x, y);
}

void ProjectSession::rightDown(int x, int y) {
    // Right-button presses are offered without modifiers.
    if (presenter().browsers().pointerDown(x, y, true, 0)) {
        if (parts_->flash) parts_->flash->dropFocus();
        present();
        return;
    }
    if (flashPointer(presentation::FlashPointer::Down, x, y, true)) return;
    parts_->interaction->rightDown(x, y);
}

void ProjectSession::rightUp(int x, int y) {
    if (presenter().browsers().pointerUp(x, y, true)) {
        present();
        return;
    }
    if (flashPointer(presentation::FlashPointer::Up, x, y, true)) return;
    parts_->interaction->rightUp(x, y);
}

void ProjectSession::wheel(int x, int y, int notches) {
    // The wheel is never offered to Flash movies.
    if (presenter().browsers().wheel(x, y, notches)) {
        present();
        return;
    }
    parts_->interaction->wheel(x, y, notches);
}

void ProjectSession::drop(int x, int y, const std::vector<std::string>& files) {
    const bool taken = presenter().listBoxes().drop(x, y, files);
    // Logs every drop, including drops that no List box took.
    parts_->services.log.write("drop", {{"x", x}, {"y", y}, {"files", files}, {"taken", taken}});
}

void ProjectSession::keyDown(const std::string& key, unsigned modifiers) {
    // A focused web view or Flash movie takes the keyboard.
    if (presenter().browsers().keyDown(key, modifiers) ||
        (parts_->flash && parts_->flash->keyDown(key, modifiers))) {
        present();
        return;
    }
    // The focused Edit box sees the key first; the Script objects' shortcuts run either way.
    parts_->interaction->keyDown(key, modifiers);
    // Runs even when the interaction consumed the key, but not when a web view or Flash movie took
    // it.
    presenter().runKeyShortcut(key, modifiers);
}

void ProjectSession::typed(const std::string& utf8) {
    if (presenter().browsers().typed(utf8) || (parts_->flash && parts_->flash->typed(utf8))) {
        present();
        return;
    }
    parts_->interaction->typed(utf8);
}

nlohmann::ordered_json ProjectSession::variablesJson() {
    // An empty store gives an empty array; the entries keep the store's own order.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const script::Variable& v : variables())
        out.push_back({{"name", v.name}, {"number", v.number}, {"text", v.text}});
    return out;
}

}  // namespace kvr::shell
