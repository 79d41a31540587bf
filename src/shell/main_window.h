// The main window: owns the project for the run, applies its window settings, runs the
// start-up order, and handles closing, keys, dragging, the hand-over from a second copy and
// the deferred opening of another project.
//
// The pages themselves (drawing, switching, their scripts and timers) are the PageView's; the
// steps that later parts of the player fill in are named methods (sound engine, plug-ins,
// cursors).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "document/project.h"
#include "platform/backend.h"
#include "platform/settings_store.h"
#include "shell/command_line.h"
#include "shell/project_source.h"
#include "shell/script_bridge.h"
#include "shell/single_instance.h"

namespace kvr::shell {

class PageView;

// Window timers and private messages of the main window.
enum : int {
    kPageTimer = 0,
    kScriptTimer = 4,
    kDeferredEntryTimer = 105,
    kClockTimer = 600,
    kPendingProjectTimer = 999,
    kInstancePollTimer = 90001,   // polls the single-instance socket (our own identifier)
    kDeferredMoveMessage = 2324,  // the (0,0) move made once the window is shown
    kReleaseHandOverMessage = 2249,
};

struct ShellServices {
    platform::Platform& platform;
    platform::SettingsStore& settings;
    platform::EventLog& log;
    LoadOptions load;  // how further projects are read (hand-over, timer 999)
};

class MainWindow : public platform::EventHandler {
public:
    MainWindow(ShellServices services, LoadedProject project, StartRequest request,
               std::unique_ptr<ScriptBridge> scripts);
    ~MainWindow() override;

    // Runs the start-up order and shows the window with its first frame.
    void initialise();
    // Listens for command lines of later copies on this server (owned by the caller).
    void attachInstanceServer(InstanceServer* server);

    // The window's cancel action (Escape, the close box): the "CBK_EXIT" object or close.
    void CancelClose();
    // The window's confirm action: close for good.
    void ConfirmClose();
    void Minimise();

    // A command line sent by a second copy.
    void receiveCommandLine(const std::string& commandLine);
    // Publishes the arguments as "CmdLineParam$[n]" and runs the "CBK_CMDLINE" object's script.
    void SetCommandLineVariables(const CommandArgs& args);

    bool closed() const { return closed_; }
    const document::Project& project() const { return project_.project; }
    int currentPage();
    ScriptBridge& scripts() { return *scripts_; }
    // Draws the window's picture and shows it.
    void repaint();

    // EventHandler
    void onTimer(int id) override;
    void onMessage(const platform::PostedMessage& message) override;
    void onInput(const platform::InputEvent& event) override;
    void onCloseRequest() override { CancelClose(); }
    void onExpose() override { repaint(); }

private:
    // Start-up steps.
    void applyDisplayMode();
    void setUpWindow();
    void showBackdrop();
    void applyProcessPriority();
    void loadProjectCursors();        // cursor table: filled by the interaction code
    void loadPlugins();               // plug-in objects of every page: filled by the plug-in code
    void startSoundEngine();
    void enterPageBookkeeping();      // page variables, music, CD track, edit boxes
    void refreshClockObjects();       // clock objects: filled by the built-in variables code
    void runEntryScript(bool atStart);
    void endDialog();

    // The reserved objects (CBK_EXIT, CBK_CMDLINE): master layer, master page, current page.
    document::ObjectRecord* findObject(const std::string& name);
    bool hitsObject(int x, int y);
    int findPage(const std::string& name) const;
    void switchToPendingProject();
    void leavePage();
    void logPage(const char* event);
    // Creates the page presentation of the current project and enters its start page.
    void startPages();
    // Takes the current page from the presentation (it switches pages on its own).
    void syncPage();
    // Shows what scripts and timers changed.
    void presentChanges();

    ShellServices services_;
    LoadedProject project_;
    StartRequest request_;
    std::unique_ptr<ScriptBridge> scripts_;
    std::unique_ptr<PageView> pages_;  // null when the build has no script engine
    InstanceServer* instance_ = nullptr;

    int currentPage_ = 0;
    platform::Size screen_;
    bool displayChanged_ = false;
    bool closed_ = false;
    bool initialised_ = false;
    bool switching_ = false;
    std::string pendingProject_, pendingPage_;
    std::optional<std::string> handedOver_;  // the command line a second copy sent
    // Dragging the window by its page.
    bool dragging_ = false;
    platform::Point dragPointer_, dragWindow_;
};

}  // namespace kvr::shell
