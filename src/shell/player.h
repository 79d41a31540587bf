// One run of the player: reads the start project, hands over to a running copy when the project
// wants a single instance, and otherwise creates and initialises the main window.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/settings_store.h"
#include "shell/drive_options.h"
#include "shell/embedded_store.h"
#include "shell/main_window.h"
#include "shell/single_instance.h"
#include "shell/temp_folder.h"

namespace kvr::shell {

struct PlayerOptions {
    std::string selfPath;  // this program (a bundled player carries a project)
    std::string codepage = "CP1252";
    // Script lines each opened project may run in all before every run is stopped (0: no
    // limit). The player never sets one; harnesses bound endless scripts with it.
    uint64_t scriptLineBudget = 0;
    // The largest client width and height a project's window gets; larger sizes are clamped so
    // that a damaged document cannot ask for a window of gigabytes. Harnesses choose less.
    int maxClientSide = kMaxClientSide;
    std::string soundfont;         // General MIDI soundfont; empty: the installed default
    std::string flash;             // "none" or "auto" (Flash movies); empty: the setting
    std::string browser = "auto";  // "none" or "auto" (web pages of Browser objects)
    bool browserSettles = false;   // web pages load to their end before the run goes on
    DriveOptions drives;           // the CD-ROM drive's folder and further drive letters
    // Adds each opened project to the desktop's recently used files, which its file choosers
    // offer (the windowed player; a headless run leaves the user's lists alone).
    bool desktopRecentFiles = false;
    media::PrintOptions print;  // where print jobs go (--print-to, --printer)
};

// The player's own settings: the folder the project chooser last showed and the projects opened
// lately, newest first (one path a line, at most kRecentProjectsKept).
inline constexpr const char* kPlayerSection = "Player";
inline constexpr const char* kLastFolderKey = "LastFolder";
inline constexpr const char* kRecentProjectsKey = "RecentProjects";
inline constexpr size_t kRecentProjectsKept = 10;
std::vector<std::string> recentProjects(platform::SettingsStore& settings);
void rememberRecentProject(platform::SettingsStore& settings, const std::string& path);

enum class StartResult {
    Running,     // the main window is up
    HandedOver,  // a running copy took the command line; this copy ends
    NoProject,   // started without a project and the file dialog was cancelled
    Failed,      // the project could not be read (its message was shown)
};

class Player {
public:
    Player(platform::Platform& platform, platform::SettingsStore& settings, platform::EventLog& log,
           PlayerOptions options);
    ~Player();

    // `args` are the project's own arguments (the project file, "ECPA|SA:..." ...).
    StartResult start(const std::vector<std::string>& args);

    MainWindow* window() { return window_.get(); }
    // The drives of the windows started from now on (--cd and --drive of a later start).
    DriveOptions& drives() { return options_.drives; }
    bool running() const { return window_ && !window_->closed(); }

private:
    platform::Platform& platform_;
    platform::SettingsStore& settings_;
    platform::EventLog& log_;
    PlayerOptions options_;
    // The private temporary folder: embedded files unpacked for the run, deleted when the
    // player closes (after the window, which may still use them).
    std::optional<TempFileStore> temp_;
    std::unique_ptr<TempFolderEmbeddedStore> embedded_;
    std::unique_ptr<InstanceServer> instance_;
    std::unique_ptr<MainWindow> window_;
};

}  // namespace kvr::shell
