#include "shell/player.h"

#include <filesystem>

namespace kvr::shell {

Player::Player(platform::Platform& platform, platform::SettingsStore& settings,
               platform::EventLog& log, PlayerOptions options)
    : platform_(platform), settings_(settings), log_(log), options_(std::move(options)) {}

Player::~Player() {
    window_.reset();
    instance_.reset();
}

StartResult Player::start(const std::vector<std::string>& args) {
    window_.reset();
    StartRequest request = ParseStartRequest(JoinCommandLine(args));
    LoadOptions load;
    load.selfPath = options_.selfPath;
    load.codepage = options_.codepage;
    load.messages = platform_.messages.get();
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
        auto chosen = platform_.dialogs ? platform_.dialogs->openFile(ask) : std::nullopt;
        if (!chosen) return StartResult::NoProject;
        request.projectArgument = *chosen;
        request.args = {*chosen};
        status = loadStartProject(request, load, project);
        if (status == LoadStatus::Cancelled) return StartResult::NoProject;
    }
    if (status != LoadStatus::Ok) return StartResult::Failed;

    if (project.singleInstance && !request.newWindow) {
        std::string error;
        std::string folder = instanceSocketFolder(error);
        if (!folder.empty()) {
            std::string path = instanceSocketPath(folder, project.instanceName);
            auto server = std::make_unique<InstanceServer>();
            ClaimResult claim = server->claim(path, error);
            if (claim == ClaimResult::Running) {
                // The running copy reads the project from its own folder: send absolute paths.
                CommandArgs sent = request.args;
                if (!sent.empty()) {
                    std::error_code ec;
                    if (std::filesystem::exists(sent[0], ec))
                        sent[0] = std::filesystem::absolute(sent[0], ec).string();
                }
                if (sendToRunningInstance(path, JoinCommandLine(sent), error)) {
                    log_.write("handed_over", {{"instance", project.instanceName}});
                    return StartResult::HandedOver;
                }
            } else if (claim == ClaimResult::First) {
                instance_ = std::move(server);
            }
        }
    }

    window_ = std::make_unique<MainWindow>(
        ShellServices{platform_, settings_, log_, load, options_.selfPath,
                      options_.scriptLineBudget, options_.soundfont, options_.cdFolder},
        std::move(project), std::move(request));
    if (instance_) window_->attachInstanceServer(instance_.get());
    window_->initialise();
    return StartResult::Running;
}

}  // namespace kvr::shell
