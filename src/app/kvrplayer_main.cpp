// kvrplayer: plays a Korvander project in a window, or headless driven by a session script.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/session_runner.h"
#include "platform/headless/session_script.h"
#include "platform/logging_message_sink.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/settings_store.h"
#include "shell/player.h"

#ifndef KVR_VERSION
#define KVR_VERSION "0.1.0"
#endif

namespace {

using namespace kvr;

// The backends this program knows; only this file picks one.
const platform::Backend kBackends[] = {
    {"sdl", platform::sdl::initSdl},
    {"headless", platform::headless::initHeadless},
};

const platform::Backend* findBackend(const char* name) {
    for (const auto& b : kBackends)
        if (std::strcmp(b.name, name) == 0) return &b;
    return nullptr;
}

struct Options {
    bool headless = false;
    std::string session;
    int scale = 1;
    bool fullscreen = false;
    std::string logFile;
    std::string codepage = "CP1252";
    std::string soundfont;
    std::string audioOut;
    std::string cdFolder;
    std::vector<std::string> drives;
    bool version = false;
    std::vector<std::string> projectArgs;
};

std::string selfPath() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = '\0';
    return buf;
}

// Our own options start with "--"; everything else belongs to the project. A project argument
// that itself starts with "--" can follow a lone "--".
int parseOptions(int argc, char** argv, Options& o) {
    CLI::App app{"kvrplayer - plays Korvander projects (.kvp files and standalone executables)",
                 "kvrplayer"};
    app.set_version_flag("--version", KVR_VERSION);
    app.add_flag("--headless", o.headless, "run without a display (virtual clock, JSON log)");
    app.add_option("--session", o.session, "session script driving a headless run")
        ->check(CLI::ExistingFile);
    app.add_option("--scale", o.scale, "show the page N times larger")->check(CLI::Range(1, 8));
    app.add_flag("--fullscreen", o.fullscreen, "start on the whole display (Alt+Enter toggles)");
    app.add_option("--log", o.logFile, "write the JSON-lines event log to FILE");
    app.add_option("--codepage", o.codepage, "code page of the project's 8-bit text (CP1252)");
    app.add_option("--soundfont", o.soundfont,
                   "General MIDI soundfont for MIDI music (default: the installed FluidR3_GM)");
    app.add_option("--audio-out", o.audioOut,
                   "headless: write the mixed sound to FILE.wav (16-bit stereo, 44,100 Hz, "
                   "following the virtual clock)");
    app.add_option("--cd", o.cdFolder, "folder that stands for the CD-ROM drive");
    app.add_option("--drive", o.drives, "map a drive letter to a folder: X=DIR")->take_all();
    app.add_option(
        "project", o.projectArgs,
        "the project (.kvp or standalone .exe) and its own arguments, e.g. ECPA|SA:Intro");
    app.footer(
        "Session scripts (--session FILE) drive a headless run, one step a line:\n"
        "  start ARGS...         start the player with these arguments\n"
        "  wait MS               advance the virtual clock\n"
        "  move X Y              move the pointer (page pixels)\n"
        "  press X Y [right]     a button goes down; release X Y [right] lets it go\n"
        "  click X Y [right]     move, press and release\n"
        "  dblclick X Y          a double click\n"
        "  wheel X Y N           turn the wheel N notches (positive scrolls up)\n"
        "  key NAME              Return, Escape, Tab, BackSpace, Left, F1, a, ctrl+c, shift+Tab\n"
        "  type TEXT             type the rest of the line\n"
        "  answer KIND VALUE     answer the next box or dialog: message OK|Yes|No|Cancel|...,\n"
        "                        open PATH|cancel, save PATH|cancel, folder PATH|cancel,\n"
        "                        colour 0xBBGGRR|cancel\n"
        "  snapshot FILE.png     write the window's picture\n"
        "  vars                  log the variable store\n"
        "The log is described in docs/session-log.md.");
    app.positionals_at_end(false);
    app.allow_extras(true);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? -1 : 2;  // -1: help or version printed
    }
    for (const std::string& extra : app.remaining()) o.projectArgs.push_back(extra);
    if (!o.session.empty()) o.headless = true;
    if (!o.audioOut.empty() && !o.headless) {
        std::fprintf(stderr, "kvrplayer: --audio-out needs a headless run (--headless)\n");
        return 2;
    }
    return 0;
}

// A player run as the session script sees it.
class SessionAdapter : public platform::headless::SessionPlayer {
public:
    explicit SessionAdapter(shell::Player& player) : player_(player) {}
    bool start(const std::vector<std::string>& args) override {
        std::vector<std::string> project;
        for (size_t i = 0; i < args.size(); ++i) {
            // Options of our own inside a start line: their values are skipped.
            if (args[i].rfind("--", 0) == 0) {
                bool takesValue = args[i] == "--codepage" || args[i] == "--cd" ||
                                  args[i] == "--drive" || args[i] == "--soundfont" ||
                                  args[i] == "--scale" || args[i] == "--log" ||
                                  args[i] == "--audio-out";
                if (args[i] == "--cd" && i + 1 < args.size()) player_.setCdFolder(args[i + 1]);
                if (takesValue) ++i;
                continue;
            }
            project.push_back(args[i]);
        }
        return player_.start(project) == shell::StartResult::Running;
    }
    nlohmann::ordered_json variables() override {
        if (!player_.window()) return nlohmann::ordered_json::array();
        return player_.window()->session().variablesJson();
    }
    bool running() const override { return player_.running(); }

private:
    shell::Player& player_;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    int rc = parseOptions(argc, argv, o);
    if (rc != 0) return rc < 0 ? 0 : rc;

    // The event log: standard output when headless, a file with --log.
    std::FILE* logFile = nullptr;
    if (!o.logFile.empty()) {
        logFile = std::fopen(o.logFile.c_str(), "w");
        if (!logFile) {
            std::fprintf(stderr, "kvrplayer: cannot write the log file %s: %s\n", o.logFile.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }
    platform::EventLog log(logFile ? logFile : (o.headless ? stdout : nullptr));

    // A bad session script stops the run before anything starts.
    std::optional<platform::headless::SessionScript> script;
    if (!o.session.empty()) {
        platform::headless::SessionError error;
        script = platform::headless::loadSessionScript(o.session, error, !o.projectArgs.empty());
        if (!script) {
            if (error.line > 0)
                std::fprintf(stderr, "kvrplayer: %s:%d: %s\n", o.session.c_str(), error.line,
                             error.message.c_str());
            else
                std::fprintf(stderr, "kvrplayer: %s: %s\n", o.session.c_str(),
                             error.message.c_str());
            if (logFile) std::fclose(logFile);
            return 2;
        }
    }

    platform::BackendOptions backendOptions;
    backendOptions.scale = o.scale;
    backendOptions.fullscreen = o.fullscreen;
    backendOptions.log = &log;
    backendOptions.audioOut = o.audioOut;
    const platform::Backend* backend = findBackend(o.headless ? "headless" : "sdl");
    platform::Platform platform;
    std::string error;
    if (!backend || !backend->init(backendOptions, platform, error)) {
        std::fprintf(stderr, "kvrplayer: %s\n", error.c_str());
        if (logFile) std::fclose(logFile);
        return 3;
    }
    // In a window, boxes are shown by the backend and also recorded when a log is written.
    std::unique_ptr<platform::MessageSink> logged;
    if (!o.headless && log.enabled()) {
        logged = std::make_unique<platform::LoggingMessageSink>(*platform.messages, log);
        std::swap(logged, platform.messages);  // `logged` now keeps the backend's sink alive
    }

    platform::IniSettingsStore settings(platform::IniSettingsStore::defaultFolder(),
                                        platform.messages.get());
    shell::PlayerOptions playerOptions;
    playerOptions.selfPath = selfPath();
    playerOptions.codepage = o.codepage;
    playerOptions.soundfont = o.soundfont;
    if (!o.cdFolder.empty()) playerOptions.cdFolder = o.cdFolder;
    int exitCode = 0;
    {
        shell::Player player(platform, settings, log, playerOptions);
        if (o.headless) {
            SessionAdapter adapter(player);
            auto* loop = static_cast<platform::headless::HeadlessLoop*>(platform.loop.get());
            bool started = true;
            if (!o.projectArgs.empty() || !script) {
                started = adapter.start(o.projectArgs);
                loop->pump();
            }
            if (script) {
                exitCode = platform::headless::runSession(*script, platform, adapter, log, stderr);
            } else {
                log.write("session_end", {{"running", player.running()}});
                exitCode = started ? 0 : 1;
            }
        } else {
            shell::StartResult result = player.start(o.projectArgs);
            if (result == shell::StartResult::Running)
                exitCode = platform.loop->run();
            else
                exitCode = result == shell::StartResult::Failed ? 1 : 0;
        }
    }
    log.setClock(nullptr);
    platform.messages.reset();
    logged.reset();
    platform = platform::Platform{};
    if (logFile) std::fclose(logFile);
    return exitCode;
}
