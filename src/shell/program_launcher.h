// Starting other programs, documents and player windows for a project: the option words of a
// program start ("WAIT", "HIDE", "TOP(3000)" ...), documents and folders through the desktop, and
// a new player window with a project of its own. Programs start directly, never through a shell,
// so nothing in a project's text becomes a command line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/event_log.h"

namespace kvr::platform {
class ProcessLauncher;
class MessageSink;
class SettingsStore;
struct LaunchRequest;
}  // namespace kvr::platform

namespace kvr::shell {

// Launch modes.
enum LaunchMode : int {
    kLaunchProgram = 1,
    kLaunchExplore = 2,
    kLaunchOpen = 3,
    kLaunchOpenAddress = 4,
    kLaunchPlayer = 5,
};

// What the option list in front of a program's parameters asks for.
struct ProgramOptions {
    bool wait = false;
    bool hide = false;
    bool maximise = false;
    bool minimise = false;
    int placement = 0;     // 0 none, 1 top, 2 topmost
    int waitLimitMs = -1;  // -1: no limit
    std::string parameters;
};

// Splits "WAIT,HIDE /x file" into its option words and the program's parameters. When the first
// word is no option word, the whole text is parameters.
ProgramOptions parseProgramOptions(const std::string& text);

// Splits parameters into arguments at blanks; double quotes group blanks into one argument.
std::vector<std::string> splitParameters(const std::string& text);

struct LauncherServices {
    platform::ProcessLauncher& processes;
    platform::MessageSink& messages;
    // Path macros, then the host path of a file (empty when there is none).
    std::function<std::string(const std::string&)> expandPath;
    std::function<std::string(const std::string&)> hostFileName;
    std::string playerProgram;  // this player's own executable
    // The program that runs Windows programs (".exe", ".com", ".bat"), with its own arguments,
    // such as "wine"; empty: they cannot run and a launch says so.
    std::string windowsRunner;
    // Diagnostics of what could not be started (null: none).
    platform::EventLog* log = nullptr;
};

// Where the user names the runner of Windows programs: the settings section "Player", key
// "WindowsRunner".
inline constexpr const char* kRunnerSection = "Player";
inline constexpr const char* kRunnerKey = "WindowsRunner";
// The runner the settings name; empty without settings or without the key.
std::string windowsRunner(platform::SettingsStore* settings);

// Whether the target is a Windows program: its extension is ".exe", ".com" or ".bat" in any case.
bool isWindowsProgram(const std::string& target);

class ProgramLauncher {
public:
    explicit ProgramLauncher(LauncherServices services) : services_(std::move(services)) {}
    // Starts `target` with `parameters` in `mode`; returns the program's exit code when it was
    // waited for, else 0. Failures are shown in a message box and give 0.
    int launch(const std::string& target, const std::string& parameters, int mode);

private:
    int runProgram(const std::string& target, const std::string& parameters);
    // Puts the runner in front of a Windows program; false (with a message) when it cannot run.
    bool throughRunner(const std::string& target, platform::LaunchRequest& request);
    int openDocument(const std::string& target, const std::string& parameters);
    int startPlayer(const std::string& project, const std::string& options);
    std::string hostPath(const std::string& expanded);
    void diagnose(const char* kind, const std::string& subject, const std::string& detail);

    LauncherServices services_;
};

}  // namespace kvr::shell
