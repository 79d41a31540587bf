/*
 * Starts one run of the player and keeps its settings-backed list of recent projects. start parses
 * the command line and creates the temporary store for embedded files once. It then loads the
 * project, falling back to a file dialog, records it as recent, and may hand the command line to a
 * running single-instance copy. Otherwise it builds the MainWindow from the collected services.
 */
#include "shell/player.h"

#include <filesystem>

#include "platform/recent_files.h"

namespace kvr::shell {

// Splits the stored value on newlines and skips empty pieces. For example, "a\n\nb\n" gives {"a",
// "b"}, and a missing key gives an empty list.
std::vector<std::string> recentProjects(platform::SettingsStore& settings) {
    std::vector<std::string> out;
    const std::string stored = settings.getString(kPlayerSection, kRecentProjectsKey).value_or("");
    size_t start = 0;
    while (start < stored.size()) {
        size_t end = stored.find('\n', start);
        if (end == std::string::npos) end = stored.size();
        if (end > start) out.push_back(stored.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Stores the path as an absolute, normalised path, moved to the front with any older copy removed.
// The list is cut to kRecentProjectsKept, so adding an 11th new path drops the oldest.
void rememberRecentProject(platform::SettingsStore& settings, const std::string& path) {
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
    // A path containing a newline would split into two entries when read back, so it is not
    // stored.
    if (ec || absolute.empty() || absolute.find('\n') != std::string::npos) return;
    std::vector<std::string> recent = recentProjects(settings);
    std::erase(recent, absolute);
    recent.insert(recent.begin(), absolute);
    if (recent.size() > kRecentProjectsKept) recent.resize(kRecentProjectsKept);
    std::string stored;
    for (const std::string& entry : recent) stored += (stored.empty() ? "" : "\n") + entry;
    settings.setString(kPlayerSection, kRecentProjectsKey, stored);
}

Player::Player(platform::Platform& platform, platform::SettingsStore& settings,
               platform::EventLog& log, PlayerOptions options)
    : platform_(platform), settings_(settings), log_(log), options_(std::move(options)) {}

// The window goes first because attachInstanceServer gave it a raw pointer to the server owned by
// instance_. The temporary store is destroyed after both, as a member declared earlier.
Player::~Player() {
    window_.reset();
    instance_.reset();
}

StartResult Player::start(const std::vector<std::string>& args) {
    // start may be called again on the same Player, so the previous window is closed before the
    // next project loads.
    window_.reset();
    StartRequest request = ParseStartRequest(JoinCommandLine(args));
    LoadOptions load;
    load.selfPath = options_.selfPath;
    load.codepage = options_.codepage;
    load.messages = platform_.messages.get();
    // The temporary folder and its embedded store are created only on the first start. Later
    // starts reuse them through load.embeddedFiles.
    if (!temp_) {
        temp_.emplace(TempFileStore::open(TempEnvironment::fromProcess()));
        embedded_ = std::make_unique<TempFolderEmbeddedStore>(*temp_);
    }
    load.embeddedFiles = embedded_.get();

    LoadedProject project;
    LoadStatus status = loadStartProject(request, load, project);
    if (status == LoadStatus::Cancelled) {
        // Started without a project: ask for one, as a desktop player does.
        platform::FileDialogRequest ask;
        ask.title = "Open a Korvander project";
        ask.filters = {{"Korvander projects", "*.kvp;*.KVP;*.exe;*.EXE"}, {"All files", "*"}};
        ask.folder = settings_.getString(kPlayerSection, kLastFolderKey).value_or("");
        auto chosen = platform_.dialogs ? platform_.dialogs->openFile(ask) : std::nullopt;
        if (!chosen) return StartResult::NoProject;
        // Remembers the chosen file's folder for the next dialog. A file directly under the root,
        // such as "/x.kvp", stores "/".
        if (const size_t slash = chosen->find_last_of('/'); slash != std::string::npos)
            settings_.setString(kPlayerSection, kLastFolderKey,
                                slash == 0 ? "/" : chosen->substr(0, slash));
        request.projectArgument = *chosen;
        request.args = {*chosen};
        status = loadStartProject(request, load, project);
        // A second cancellation ends the run instead of asking again.
        if (status == LoadStatus::Cancelled) return StartResult::NoProject;
    }
    if (status != LoadStatus::Ok) return StartResult::Failed;
    // The project is recorded before any hand-over, so a project handed to a running copy still
    // appears in the recent list.
    rememberRecentProject(settings_, project.path);
    if (options_.desktopRecentFiles) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(project.path, ec);
        std::string error;
        if (!ec)
            platform::addRecentFile({absolute.lexically_normal(), "application/x-korvander-project",
                                     "kvrplayer", "kvrplayer %f"},
                                    error);
    }

    // A request for a new window skips the single-instance check entirely.
    if (project.singleInstance && !request.newWindow) {
        std::string error;
        std::string folder = instanceSocketFolder(error);
        if (!folder.empty()) {
            std::string path = instanceSocketPath(folder, project.instanceName);
            auto server = std::make_unique<InstanceServer>();
            // Running means another copy already holds the socket. First means this copy now owns
            // it and keeps the server alive in instance_. Any other result opens a window here
            // without serving other copies.
            ClaimResult claim = server->claim(path, error);
            if (claim == ClaimResult::Running) {
                // The running copy reads the project from its own folder: send absolute paths.
                CommandArgs sent = request.args;
                if (!sent.empty()) {
                    std::error_code ec;
                    // Only a first argument that exists as a file is made absolute; other
                    // arguments are sent as given.
                    if (std::filesystem::exists(sent[0], ec))
                        sent[0] = std::filesystem::absolute(sent[0], ec).string();
                }
                // If sending fails, the run continues and opens its own window.
                if (sendToRunningInstance(path, JoinCommandLine(sent), error)) {
                    log_.write("handed_over", {{"instance", project.instanceName}});
                    return StartResult::HandedOver;
                }
            } else if (claim == ClaimResult::First) {
                instance_ = std::move(server);
            }
        }
    }

    ShellServices shell{platform_,
                        settings_,
                        log_,
                        load,
                        options_.selfPath,
                        options_.scriptLineBudget,
                        options_.soundfont,
                        options_.drives};
    shell.maxClientSide = options_.maxClientSide;
    shell.flash = options_.flash;
    shell.browser = options_.browser;
    shell.browserSettles = options_.browserSettles;
    shell.print = options_.print;
    window_ =
        std::make_unique<MainWindow>(std::move(shell), std::move(project), std::move(request));
    // The server is attached before initialise so that the window has it from the start.
    if (instance_) window_->attachInstanceServer(instance_.get());
    window_->initialise();
    return StartResult::Running;
}

}  // namespace kvr::shell
