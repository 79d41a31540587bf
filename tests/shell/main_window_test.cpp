// The main window on the headless backend: start-up order, closing, keys, dragging, the
// hand-over from a second copy and switching projects through the deferred timer.
#include "shell/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "document/writer/project_writer.h"
#include "platform/headless/headless_backend.h"
#include "presentation/presenter.h"
#include "presentation/song_list_dialog.h"
#include "shell/player.h"

using namespace kvr;
using namespace kvr::shell;
namespace fs = std::filesystem;

namespace {

// Wraps a single assignment statement in a script block, for use as an enter script or an object
// script.
script::ScriptBlock assign(std::string text) {
    script::ScriptBlock b;
    script::ScriptLine line;
    line.opcode = script::OP_ASSIGN;
    line.argument = std::move(text);
    b.append(line);
    return b;
}

// Builds an object of kind 1 with a name, a rectangle and an optional script; tests then adjust
// kind, hidden or interactive.
document::ObjectRecord object(std::string name, document::Rect rect,
                              script::ScriptBlock script = {}) {
    document::ObjectRecord o;
    o.kind = 1;
    o.name = std::move(name);
    o.rect = rect;
    o.script = std::move(script);
    return o;
}

// Stored colours put red in the low byte, while presented frames put it in the high byte, so page
// One's 0x0000FF shows as 0xFF0000.
document::Project sampleProject() {
    document::Project p;
    p.settings.title = "Sample";
    p.settings.windowWidth = 320;
    p.settings.windowHeight = 200;
    p.settings.showCaption = 1;
    document::Page one;
    one.pageName = "One";
    one.backgroundColor = 0x0000FF;  // red
    one.enterScript = assign("entered=1");
    document::Page two;
    two.pageName = "Two";
    two.backgroundColor = 0x00FF00;
    p.pages = {one, two};
    return p;
}

// Sets up a headless platform whose event log writes into a memory stream, and owns the window
// under test. The destructor resets the window before closing the stream, because the window logs
// through it.
struct Harness {
    platform::Platform platform;
    platform::MemorySettingsStore settings;
    char* logText = nullptr;
    size_t logSize = 0;
    // open_memstream grows logText as the log writes, but logSize is only up to date after the
    // flush that logged() performs.
    std::FILE* logFile = open_memstream(&logText, &logSize);
    platform::EventLog log{logFile};
    std::unique_ptr<MainWindow> window;

    Harness() {
        platform::BackendOptions options;
        options.log = &log;
        std::string error;
        platform::headless::initHeadless(options, platform, error);
    }
    ~Harness() {
        window.reset();
        std::fclose(logFile);
        std::free(logText);
    }
    platform::headless::HeadlessLoop& loop() {
        return *static_cast<platform::headless::HeadlessLoop*>(platform.loop.get());
    }
    platform::headless::HeadlessWindow& host() {
        return *static_cast<platform::headless::HeadlessWindow*>(platform.window.get());
    }
    // Builds the window from the project and the parsed command line, runs initialise, then pumps
    // the loop once so queued start-up events are handled before the test checks anything.
    MainWindow& start(document::Project project, std::string commandLine = "game.kvp") {
        LoadedProject loaded;
        loaded.project = std::move(project);
        LoadOptions load;
        load.messages = platform.messages.get();
        window = std::make_unique<MainWindow>(
            ShellServices{platform, settings, log, load, {}, {}, {}, {}}, std::move(loaded),
            ParseStartRequest(commandLine));
        window->initialise();
        loop().pump();
        return *window;
    }
    std::string logged() {
        std::fflush(logFile);
        return std::string(logText, logSize);
    }
    // A missing text variable reads as empty, and a missing number reads as -12345 so tests can
    // tell a variable that was never set.
    std::string var(const std::string& name) {
        return window->session().variables().getText(name).value_or(std::string());
    }
    double number(const std::string& name) {
        return window->session().variables().getNumber(name).value_or(-12345);
    }
};

}  // namespace

TEST(MainWindow, StartUpShowsTheWindowWithThePageColour) {
    Harness h;
    MainWindow& w = h.start(sampleProject(), "game.kvp");
    EXPECT_TRUE(h.host().shown());
    EXPECT_EQ(h.host().clientSize(), (platform::Size{320, 200}));
    // Centred with its frame: (1920 - 328) / 2, (1080 - 228) / 2.
    EXPECT_EQ(h.host().position(), (platform::Point{796, 426}));
    const auto& frame = h.host().lastFrame();
    ASSERT_EQ(frame.width, 320);
    EXPECT_EQ(frame.pixels.back(), 0xFF0000u);
    // CmdLineParam$[0] holds the argument count as text, and [1] holds the project name as given.
    EXPECT_EQ(h.var("CmdLineParam$[0]"), "1");
    EXPECT_EQ(h.var("CmdLineParam$[1]"), "game.kvp");
    EXPECT_EQ(h.number("entered"), 1);
    EXPECT_EQ(h.number("CBK_Error"), 1);  // the null audio device opened
    EXPECT_TRUE(h.loop().hasTimer(presentation::TIMER_CLOCK));
    std::string log = h.logged();
    EXPECT_NE(log.find("\"event\":\"window\",\"change\":\"shown\",\"title\":\"Sample\""),
              std::string::npos);
    EXPECT_NE(log.find("\"event\":\"page_enter\",\"page\":\"One\",\"index\":1"), std::string::npos);
    EXPECT_FALSE(w.closed());
}

TEST(MainWindow, StartPageAndCommandLineObject) {
    Harness h;
    document::Project p = sampleProject();
    p.masterPage.objects.push_back(
        object("CBK_CMDLINE", {0, 0, 0, 0}, assign("seen$=CmdLineParam$[1]")));
    // "  two" still selects page Two, so page names are matched ignoring case and surrounding
    // spaces; CBK_CMDLINE's script sees the parsed parameters.
    MainWindow& w = h.start(p, "game.kvp \"ECPA|SA:  two\"");
    EXPECT_EQ(w.currentPage(), 1);
    EXPECT_EQ(h.host().lastFrame().pixels[0], 0x00FF00u);
    EXPECT_EQ(h.var("CmdLineParam$[0]"), "1");
    EXPECT_EQ(h.var("seen$"), "game.kvp");
}

TEST(MainWindow, EscapeRunsTheExitObjectInsteadOfClosing) {
    Harness h;
    document::Project p = sampleProject();
    document::ObjectRecord exitObject =
        object("CBK_EXIT", {10, 10, 50, 30}, assign("asked=asked+1"));
    exitObject.hidden = 1;
    p.pages[0].objects.push_back(exitObject);
    MainWindow& w = h.start(p);
    platform::InputEvent esc;
    esc.kind = platform::InputEvent::Kind::KeyDown;
    esc.key = "Escape";
    // Escape and a close request each run the hidden CBK_EXIT object instead of closing, which
    // brings asked to 2 and makes the object visible. Only ConfirmClose actually closes the window
    // and makes the loop quit.
    h.loop().deliver(esc);
    h.loop().requestClose();
    EXPECT_FALSE(w.closed());
    EXPECT_EQ(h.number("asked"), 2);
    EXPECT_EQ(w.project().pages[0].objects[0].hidden, 0);
    w.ConfirmClose();
    EXPECT_TRUE(w.closed());
    EXPECT_TRUE(h.loop().quitting());
}

TEST(MainWindow, AModalDialogTakesEveryInputAndIsDrawnOverThePage) {
    Harness h;
    document::Project p = sampleProject();
    document::ObjectRecord exitObject = object("CBK_EXIT", {0, 0, 0, 0}, assign("asked=1"));
    exitObject.hidden = 1;
    p.pages[0].objects.push_back(exitObject);
    document::ObjectRecord button = object("Clickable", {0, 0, 6, 6}, assign("clicked=1"));
    button.kind = document::KIND_TEXT_BUTTON;
    button.interactive = 1;
    p.pages[0].objects.push_back(button);
    MainWindow& w = h.start(p);
    presentation::Presenter& presenter = w.session().presenter();
    // The editor starts at index 0, so the Delete key below removes a.mp3; Escape then ends the
    // dialog as cancelled.
    presentation::SongListDialog dialog(presentation::SongListEditor({"a.mp3", "b.mp3"}, 0),
                                        presenter.clientSize(), nullptr, {});
    presenter.openModal(&dialog);
    platform::InputEvent press;
    press.kind = platform::InputEvent::Kind::PointerDown;
    press.x = 2;
    press.y = 2;
    h.loop().deliver(press);
    press.kind = platform::InputEvent::Kind::PointerUp;
    h.loop().deliver(press);
    platform::InputEvent key;
    key.kind = platform::InputEvent::Kind::KeyDown;
    key.key = "Delete";
    h.loop().deliver(key);
    // The dialog is drawn over the page in the presented frame.
    const auto& frame = h.host().lastFrame();
    const gfx::Rect r = dialog.rect();
    // Samples a pixel 5 inside the dialog's bottom-left corner, which shows the dialog colour,
    // while the frame's last pixel is outside the dialog and still shows the page.
    EXPECT_EQ(frame.pixels[static_cast<size_t>(r.bottom - 5) * frame.width + r.left + 5],
              0xD4D0C8u);
    EXPECT_EQ(frame.pixels.back(), 0xFF0000u);
    key.key = "Escape";
    h.loop().deliver(key);
    // Neither the page's object nor the Escape of the main window saw anything.
    EXPECT_EQ(h.number("clicked"), -12345);
    EXPECT_EQ(h.number("asked"), -12345);
    EXPECT_FALSE(w.closed());
    EXPECT_EQ(dialog.editor().entries(), (std::vector<std::string>{"b.mp3"}));
    EXPECT_EQ(dialog.outcome(), presentation::SongListDialog::Outcome::Cancelled);
    // Once closed, the page is drawn where the dialog was and takes input again.
    presenter.closeModal();
    // After closeModal, present redraws the page alone, so the same pixel shows the page colour
    // again.
    w.session().present();
    EXPECT_EQ(
        h.host().lastFrame().pixels[static_cast<size_t>(r.bottom - 5) * frame.width + r.left + 5],
        0xFF0000u);
    press.kind = platform::InputEvent::Kind::PointerDown;
    h.loop().deliver(press);
    press.kind = platform::InputEvent::Kind::PointerUp;
    h.loop().deliver(press);
    EXPECT_EQ(h.number("clicked"), 1);
}

TEST(MainWindow, ClosingRemembersThePosition) {
    document::Project p = sampleProject();
    p.settings.rememberPosition = 1;
    p.settings.settingsSection = "My Game";
    p.settings.showCaption = 0;
    {
        Harness h;
        h.settings.setInt("My Game", "X", 100);
        h.settings.setInt("My Game", "Y", 50);
        MainWindow& w = h.start(p);
        EXPECT_EQ(h.host().position(), (platform::Point{100, 50}));
        // Dragging by the page moves the window; the drag's release runs nothing.
        platform::InputEvent e;
        e.kind = platform::InputEvent::Kind::PointerDown;
        e.x = 5;
        e.y = 5;
        e.screenX = 105;
        e.screenY = 55;
        h.loop().deliver(e);
        EXPECT_TRUE(h.host().captured());
        e.kind = platform::InputEvent::Kind::PointerMove;
        e.screenX = 135;
        e.screenY = 75;
        h.loop().deliver(e);
        e.kind = platform::InputEvent::Kind::PointerUp;
        h.loop().deliver(e);
        EXPECT_FALSE(h.host().captured());
        // The window moves by the pointer's screen offset: 100,50 plus (135-105, 75-55) gives
        // 130,70.
        EXPECT_EQ(h.host().position(), (platform::Point{130, 70}));
        h.loop().requestClose();
        EXPECT_TRUE(w.closed());
        EXPECT_EQ(h.settings.getInt("My Game", "X", -1), 130);
        EXPECT_EQ(h.settings.getInt("My Game", "Y", -1), 70);
    }
    {
        // (0,0) is applied once the window is shown.
        Harness h;
        h.settings.setInt("My Game", "X", 0);
        h.settings.setInt("My Game", "Y", 0);
        // Moving the host away first makes 0,0 a real change rather than the starting position.
        h.host().moveTo({7, 7});
        h.start(p);
        EXPECT_EQ(h.host().position(), (platform::Point{0, 0}));
    }
}

TEST(MainWindow, NoDragOnAnObjectOrWithACaption) {
    Harness h;
    document::Project p = sampleProject();
    p.settings.showCaption = 0;
    p.pages[0].objects.push_back(object("button", {0, 0, 20, 20}));
    p.pages[0].objects.back().interactive = 1;
    h.start(p);
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::PointerDown;
    e.x = 5;
    e.y = 5;
    // At 5,5 the press lands on the interactive button, so there is no drag. At 50,50 it hits bare
    // page with no caption, so the pointer is captured.
    h.loop().deliver(e);
    EXPECT_FALSE(h.host().captured());
    e.x = 50;
    e.y = 50;
    h.loop().deliver(e);
    EXPECT_TRUE(h.host().captured());
}

TEST(MainWindow, DisplayModeSwitchIsFullscreenAndShapeApplies) {
    Harness h;
    document::Project p = sampleProject();
    p.settings.displayModeChange = 1;
    p.settings.displayModeIndex = 1;
    p.settings.showCaption = 0;
    p.settings.shapedWindow = 1;
    p.windowShapePoints = {{0, 0}, {100, 0}, {0, 100}};
    MainWindow& w = h.start(p);
    EXPECT_TRUE(h.host().fullscreen());
    EXPECT_NE(h.logged().find("\"shaped\":true"), std::string::npos);
    // Alt+Enter toggles; closing gives the display back.
    w.ConfirmClose();
    EXPECT_FALSE(h.host().fullscreen());
}

TEST(MainWindow, HandOverSwitchesToAProjectOrOnlySetsVariables) {
    char tmpl[] = "/tmp/kvr-handover-XXXXXX";
    fs::path dir = ::mkdtemp(tmpl);
    document::Project next;
    document::Page page;
    page.pageName = "Next";
    page.backgroundColor = 0xFF0000;  // blue
    page.enterScript = assign("nextEntered=1");
    next.pages = {page};
    next.settings.windowWidth = 50;
    auto bytes = document::writer::writeProject(next);
    std::string projectPath = (dir / "next.kvp").string();
    std::ofstream(projectPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::string textPath = (dir / "notes.txt").string();
    std::ofstream(textPath) << "just text";

    Harness h;
    MainWindow& w = h.start(sampleProject());
    // A hand-over naming a file that is not a project only updates the command-line variables
    // (count 2, second argument); no timer is started.
    w.receiveCommandLine("\"" + textPath + "\" second");
    EXPECT_EQ(h.var("CmdLineParam$[0]"), "2");
    EXPECT_EQ(h.var("CmdLineParam$[2]"), "second");
    EXPECT_FALSE(h.loop().hasTimer(kPendingProjectTimer));

    w.receiveCommandLine("\"" + projectPath + "\"");
    // A project file schedules the switch on kPendingProjectTimer. The old project stays for 99 ms
    // and is replaced at 100 ms, after which the timer is gone.
    EXPECT_TRUE(h.loop().hasTimer(kPendingProjectTimer));
    h.loop().advance(99);
    EXPECT_EQ(w.project().pages[0].pageName, "One");
    h.loop().advance(1);
    EXPECT_EQ(w.project().pages[0].pageName, "Next");
    EXPECT_FALSE(h.loop().hasTimer(kPendingProjectTimer));
    EXPECT_EQ(h.number("nextEntered"), 1);
    EXPECT_EQ(h.number("entered"), 1);  // the variables go on into the next project
    EXPECT_EQ(h.var("CmdLineParam$[1]"), projectPath);
    // The window keeps the first project's size.
    EXPECT_EQ(h.host().clientSize(), (platform::Size{320, 200}));
    // Next's stored 0xFF0000 appears as 0x0000FF in the frame.
    EXPECT_EQ(h.host().lastFrame().pixels[0], 0x0000FFu);
    std::string log = h.logged();
    EXPECT_NE(log.find("\"event\":\"page_leave\",\"page\":\"One\""), std::string::npos);
    EXPECT_NE(log.find("\"event\":\"page_enter\",\"page\":\"Next\""), std::string::npos);
    fs::remove_all(dir);
}

// Takes twelve paths, then 5.kvp again in two spellings. The list moves 5.kvp to the front once,
// treats the "./x/.." spelling as the same file, and keeps kRecentProjectsKept entries, so the
// oldest remaining entry is 2.kvp.
TEST(RecentProjects, NewestFirstWithoutRepeatsAndBounded) {
    kvr::platform::MemorySettingsStore settings;
    for (int i = 0; i < 12; ++i)
        rememberRecentProject(settings, "/p/" + std::to_string(i) + ".kvp");
    rememberRecentProject(settings, "/p/5.kvp");
    rememberRecentProject(settings, "/p/./x/../5.kvp");  // the same file written another way
    std::vector<std::string> recent = recentProjects(settings);
    ASSERT_EQ(recent.size(), kRecentProjectsKept);
    EXPECT_EQ(recent[0], "/p/5.kvp");
    EXPECT_EQ(recent[1], "/p/11.kvp");
    EXPECT_EQ(std::count(recent.begin(), recent.end(), "/p/5.kvp"), 1);
    EXPECT_EQ(recent.back(), "/p/2.kvp");
}
