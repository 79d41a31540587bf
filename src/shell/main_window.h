// The main window: applies the project's window settings, runs the start-up order, and handles
// closing, keys, dragging, the hand-over from a second copy and the deferred opening of another
// project. The opened project itself (its pages, scripts and timers) is the ProjectSession's;
// the window forwards timers, repaints and input to it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "audio/playback_service.h"
#include "audio/song_list.h"
#include "document/project.h"
#include "media/print_spooler.h"
#include "media/speech_service.h"
#include "platform/backend.h"
#include "platform/settings_store.h"
#include "shell/command_line.h"
#include "shell/project_session.h"
#include "shell/project_source.h"
#include "shell/single_instance.h"

namespace kvr::shell {

// Window timers and private messages of the main window itself; the pages' timers are the
// presentation's.
enum : int {
    kPendingProjectTimer = 999,
    kInstancePollTimer = 90001,   // polls the single-instance socket (our own identifier)
    kDeferredMoveMessage = 2324,  // the (0,0) move made once the window is shown
    kReleaseHandOverMessage = 2249,
};

// Client sizes beyond any screen are clamped to this width and height.
inline constexpr int kMaxClientSide = 16384;

struct ShellServices {
    platform::Platform& platform;
    platform::SettingsStore& settings;
    platform::EventLog& log;
    LoadOptions load;           // how further projects are read (hand-over, timer 999)
    std::string playerProgram;  // this player's executable (new player windows)
    // Script lines each opened project may run in all (see SessionServices).
    uint64_t scriptLineBudget = 0;
    std::string soundfont;              // General MIDI soundfont for MIDI music; empty: the default
    DriveOptions drives;                // the CD-ROM drive's folder and further drive letters
    std::string flash = std::string();  // "none" or "auto"; empty: the setting
    std::string browser = "auto";       // "none" or "auto": web pages of Browser objects
    bool browserSettles = false;        // web pages load to their end before the run goes on
    media::PrintOptions print = media::PrintOptions();  // where print jobs go
    int maxClientSide = kMaxClientSide;  // the largest client width and height (see PlayerOptions)
};

class MainWindow : public platform::EventHandler {
public:
    MainWindow(ShellServices services, LoadedProject project, StartRequest request);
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
    // Opens another project in this window once no script runs (a click action), then shows
    // `page` when it is not empty.
    void requestProject(const std::string& path, const std::string& page);

    // A command line sent by a second copy.
    void receiveCommandLine(const std::string& commandLine);
    // Publishes the arguments as "CmdLineParam$[n]" and runs the "CBK_CMDLINE" object's script.
    void SetCommandLineVariables(const CommandArgs& args);

    bool closed() const { return closed_; }
    const document::Project& project() const { return session_->project(); }
    ProjectSession& session() { return *session_; }
    int currentPage() { return session_->currentPage(); }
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
    void startSoundEngine();
    void endDialog();

    std::unique_ptr<ProjectSession> makeSession(LoadedProject project,
                                                script::VariableStore carried = {});
    void switchToPendingProject();

    ShellServices services_;
    StartRequest request_;
    // The playback service, created with the window when the project asks for sound output;
    // it outlives the sessions that play through it.
    std::unique_ptr<audio::PlaybackService> audio_;
    audio::SongList songList_;         // the play list outlives the projects opened in the window
    media::FlashRunState flashState_;  // Flash questions are asked once per run
    // Speech (one engine per run, speaking through audio_) and the print jobs' destinations.
    std::unique_ptr<media::SpeechService> speech_;
    std::unique_ptr<media::PrintSpooler> printer_;
    std::unique_ptr<ProjectSession> session_;
    InstanceServer* instance_ = nullptr;

    platform::Size screen_;
    bool displayChanged_ = false;
    bool closed_ = false;
    bool initialised_ = false;
    bool switching_ = false;
    std::string pendingProject_, pendingPage_;
    std::string currentFile_;                // the file last chosen in a file dialog
    bool startPlacementCancelled_ = false;   // a script placed the window itself
    std::optional<std::string> handedOver_;  // the command line a second copy sent
    // Dragging the window by its page.
    bool dragging_ = false;
    platform::Point dragPointer_, dragWindow_;
};

}  // namespace kvr::shell
