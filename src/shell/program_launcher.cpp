/*
 * Carries out launch commands: running programs, opening documents or addresses, and starting a
 * new player with a project. Each target is first expanded through the path services and mapped to
 * a host path. Windows programs are rewritten to run through the runner set in the settings.
 * Failures are reported as a diagnostic plus a message box, and only a waited program yields a
 * nonzero result (its exit code).
 */
#include "shell/program_launcher.h"

#include <sys/stat.h>

#include "base/ascii.h"
#include "platform/message_box.h"
#include "platform/services.h"
#include "platform/settings_store.h"

namespace kvr::shell {

namespace {

// "TOP(3000)" → 3000; none → -1.
int waitLimitOf(const std::string& word, size_t nameLength) {
    // nameLength is the length of the option word before "(". "TOP(3000)" with 3 gives "3000".
    // "TOP(" gives empty digits, and a word with no "(" gives -1.
    if (word.size() <= nameLength || word[nameLength] != '(') return -1;
    const size_t close = word.find(')', nameLength);
    const std::string digits = word.substr(
        nameLength + 1, close == std::string::npos ? std::string::npos : close - nameLength - 1);
    // Allowing at most nine digits keeps std::stoi within int range.
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(digits);
}

bool exists(const std::string& path) {
    struct stat st {};
    // An empty path counts as missing without calling stat.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// The first blank separates the option list from the program's parameters. For example,
// "WAIT,TOP(500) a b" gives wait, placement 1, waitLimitMs 500 and parameters "a b". Only an
// unknown first word makes the whole text parameters; unknown later words are ignored.
ProgramOptions parseProgramOptions(const std::string& text) {
    ProgramOptions o;
    const size_t blank = text.find(' ');
    const std::string list = blank == std::string::npos ? text : text.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    std::vector<std::string> words;
    // At most three comma-separated words are read, and anything after a third comma is dropped.
    for (size_t start = 0; words.size() < 3;) {
        const size_t comma = list.find(',', start);
        words.push_back(list.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    bool first = true;
    for (const std::string& raw : words) {
        const std::string w = ascii::upper(raw);
        bool known = true;
        // TOPMOST is tested before TOP because TOP is its prefix.
        if (w.rfind("TOPMOST", 0) == 0) {
            o.placement = 2;
            o.waitLimitMs = waitLimitOf(w, 7);
        } else if (w.rfind("TOP", 0) == 0) {
            o.placement = 1;
            o.waitLimitMs = waitLimitOf(w, 3);
        } else if (w == "WAIT") {
            o.wait = true;
        } else if (w == "HIDE") {
            o.hide = true;
        } else if (w == "MAXIMIZE") {
            o.maximise = true;
        } else if (w == "MINIMIZE") {
            o.minimise = true;
        } else {
            known = false;
        }
        if (first && !known) {
            // Not an option list: everything is the program's parameters.
            ProgramOptions plain;
            plain.parameters = text;
            return plain;
        }
        first = false;
    }
    o.parameters = rest;
    return o;
}

// Quotes toggle grouping and are removed. For example, a "b c" "" gives {"a", "b c", ""}, since an
// empty quoted pair still counts as an argument. x"y z" joins into "xy z".
std::vector<std::string> splitParameters(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    bool quoted = false, any = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) out.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) out.push_back(current);
    return out;
}

// The runner is a whole command line, such as a program followed by its own options. With no
// settings store it is empty.
std::string windowsRunner(platform::SettingsStore* settings) {
    if (settings == nullptr) return {};
    return ascii::trimCopy(settings->getString(kRunnerSection, kRunnerKey).value_or(""), " \t");
}

// The dot must come after the last '/' or '\', so "dir.v2/run" is not a program. The extension
// check ignores case.
bool isWindowsProgram(const std::string& target) {
    const size_t dot = target.rfind('.');
    if (dot == std::string::npos || target.find_first_of("/\\", dot) != std::string::npos)
        return false;
    const std::string extension = ascii::lower(target.substr(dot));
    return extension == ".exe" || extension == ".com" || extension == ".bat";
}

void ProgramLauncher::diagnose(const char* kind, const std::string& subject,
                               const std::string& detail) {
    if (services_.log) services_.log->diagnostic(kind, subject, detail);
}

// Rewrites the request so that the runner's first word becomes the program. Its arguments are the
// runner's remaining words, then "cmd /C" for batch files, then the original program and its
// arguments. For example, runner "wine -q" with "a.bat x" gives program "wine" with {"-q", "cmd",
// "/C", <a.bat host path>, "x"}.
bool ProgramLauncher::throughRunner(const std::string& target, platform::LaunchRequest& request) {
    if (!exists(request.program)) {
        diagnose(platform::kDiagnosticMissingFile, target,
                 "the program to start is not there (looked for " + request.program + ")");
        services_.messages.inform("The system cannot find the file specified.\n" + target, "Error",
                                  platform::Icon::Information);
        return false;
    }
    std::vector<std::string> runner = splitParameters(services_.windowsRunner);
    if (runner.empty()) {
        diagnose(platform::kDiagnosticComponent, target,
                 "a Windows program, and no program to run Windows programs is set (key \"" +
                     std::string(kRunnerKey) + "\" of the settings section \"" + kRunnerSection +
                     "\", e.g. wine)");
        services_.messages.inform(
            target +
                " is a Windows program and cannot be started: no program to run Windows "
                "programs is set (the key \"" +
                std::string(kRunnerKey) + "\" of the player's settings section \"" +
                kRunnerSection + "\", e.g. wine).",
            "Error", platform::Icon::Information);
        return false;
    }
    std::vector<std::string> arguments(runner.begin() + 1, runner.end());
    // A batch file runs in the command interpreter of the Windows environment.
    if (ascii::lower(target.substr(target.size() - 4)) == ".bat") {
        arguments.push_back("cmd");
        arguments.push_back("/C");
    }
    arguments.push_back(request.program);
    arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
    request.program = runner.front();
    request.arguments = std::move(arguments);
    return true;
}

// Falls back to the expanded name when there is no mapping or the mapping returns empty.
std::string ProgramLauncher::hostPath(const std::string& expanded) {
    std::string host = services_.hostFileName ? services_.hostFileName(expanded) : std::string();
    return host.empty() ? expanded : host;
}

// In player mode only the project name is expanded; the options are passed on verbatim. Unknown
// modes start nothing and return 0.
int ProgramLauncher::launch(const std::string& target, const std::string& parameters, int mode) {
    const auto expand = [this](const std::string& text) {
        return services_.expandPath ? services_.expandPath(text) : text;
    };
    switch (mode) {
    case kLaunchProgram: return runProgram(expand(target), expand(parameters));
    case kLaunchExplore:
    case kLaunchOpen:
    case kLaunchOpenAddress: return openDocument(expand(target), expand(parameters));
    case kLaunchPlayer: return startPlayer(expand(target), parameters);
    default: return 0;
    }
}

int ProgramLauncher::runProgram(const std::string& target, const std::string& parameters) {
    const ProgramOptions options = parseProgramOptions(parameters);
    platform::LaunchRequest request;
    request.program = hostPath(target);
    request.arguments = splitParameters(options.parameters);
    // The working folder comes from the program's own host path. It is taken before any runner
    // rewrite, so it stays the Windows program's folder.
    if (const size_t slash = request.program.find_last_of('/'); slash != std::string::npos)
        request.workingFolder = request.program.substr(0, slash);
    request.wait = options.wait;
    if (isWindowsProgram(target) && !throughRunner(target, request)) return 0;
    // Hiding, sizing and raising another program's window are left to the desktop.
    const platform::LaunchResult result = services_.processes.launch(request);
    if (!result.started) {
        // After a failure, the program is checked on disk to tell a missing file from a refused
        // start. After a runner rewrite, that program is the runner.
        diagnose(exists(request.program) ? platform::kDiagnosticRefused
                                         : platform::kDiagnosticMissingFile,
                 target, result.error.empty() ? "the program could not be started" : result.error);
        services_.messages.inform(
            result.error.empty() ? "The program could not be started." : result.error, "Error",
            platform::Icon::Information);
        return 0;
    }
    // Without waiting, the program's exit code is unknown, so the result is 0.
    return options.wait ? result.exitCode : 0;
}

int ProgramLauncher::openDocument(const std::string& target, const std::string& parameters) {
    platform::LaunchRequest request;
    // Addresses, meaning anything containing "://" or starting with "mailto:" in any case, are
    // passed unchanged. They are neither mapped to host paths nor checked on disk.
    const bool address =
        target.find("://") != std::string::npos || ascii::lower(target.substr(0, 7)) == "mailto:";
    request.program = address ? target : hostPath(target);
    request.arguments = splitParameters(parameters);
    request.document = true;
    if (!address && !exists(request.program)) {
        diagnose(platform::kDiagnosticMissingFile, target,
                 "the document to open is not there (looked for " + request.program + ")");
        services_.messages.inform("The specified file was not found.\n" + target, {},
                                  platform::Icon::Error);
        return 0;
    }
    const platform::LaunchResult result = services_.processes.launch(request);
    if (!result.started) {
        diagnose(platform::kDiagnosticComponent, target,
                 "no application opens this document (" + result.error + ")");
        services_.messages.inform(
            "There is no application associated with the given filename extension.", {},
            platform::Icon::Error);
    }
    // The result is 0 whether or not the document opened.
    return 0;
}

int ProgramLauncher::startPlayer(const std::string& project, const std::string& options) {
    platform::LaunchRequest request;
    request.program = services_.playerProgram;
    request.arguments.push_back(hostPath(project));
    // The options are wrapped in the "ECPA|SA:" argument form that the player's start arguments
    // use.
    if (!options.empty()) request.arguments.push_back("ECPA|SA:" + options);
    const platform::LaunchResult result = services_.processes.launch(request);
    if (!result.started) {
        // Any failure to start is reported as a missing project, whatever its cause.
        diagnose(platform::kDiagnosticMissingFile, project,
                 "the project to start in a new player is not there");
        services_.messages.inform("The specified file was not found.\n" + project, {},
                                  platform::Icon::Error);
    }
    return 0;
}

}  // namespace kvr::shell
