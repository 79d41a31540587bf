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

#include "app/manual_page.h"
#include "platform/backend.h"
#include "platform/diagnostics_file.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/session_runner.h"
#include "platform/headless/session_script.h"
#include "platform/logging_message_sink.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/settings_store.h"
#include "shell/player.h"
#include "shell/session_player.h"

#ifndef KVR_VERSION
// Used only when the build does not define KVR_VERSION; --version prints it and toRoff stamps it
// on the manual page.
#define KVR_VERSION "0.1.0"
#endif

namespace {

using namespace kvr;

// The backends this program knows; only this file picks one.
const platform::Backend kBackends[] = {
    {"sdl", platform::sdl::initSdl},
    {"headless", platform::headless::initHeadless},
};

// Searches kBackends by exact, case-sensitive name and returns nullptr for an unknown one. main
// treats nullptr like a failed init, so it exits with 3 and prints an empty error text.
const platform::Backend* findBackend(const char* name) {
    for (const auto& b : kBackends)
        if (std::strcmp(b.name, name) == 0) return &b;
    return nullptr;
}

// CLI11 writes into these fields through references taken in defineCommandLine, so each
// initializer here is the value used when its option is absent. parseOptions later sets headless
// when --session is given and appends the parser's leftover arguments to projectArgs.
struct Options {
    bool headless = false;
    std::string session;
    int scale = 1;
    bool fullscreen = false;
    std::string logFile;
    std::string codepage = "CP1252";
    std::string soundfont;
    // An empty value leaves the choice to the player's "Flash" setting; the option itself only
    // accepts "none" or "auto".
    std::string flash;             // "none" or "auto"; empty: the setting
    std::string browser = "auto";  // web pages of Browser objects: "none" or "auto"
    std::string audioOut;
    std::string printTo;
    std::string printer;
    std::string cdFolder;
    // Each entry is checked by applyDriveMappings in parseOptions; the first one it refuses ends
    // the run with exit code 2 before any backend starts.
    std::vector<std::string> drives;  // "X=DIR"
    bool version = false;
    bool manpage = false;     // print the manual page and stop
    bool completion = false;  // print the bash completion and stop
    // The positional "project" and the arguments after it, plus anything the parser could not
    // match, in command-line order.
    std::vector<std::string> projectArgs;
};

// Reads the /proc/self/exe link to get this program's own path. readlink writes no terminator, so
// one byte is kept free for the '\0' added below. An error or an empty result gives an empty
// string.
std::string selfPath() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = '\0';
    return buf;
}

// How a headless run is driven, one step a line: the help's footer and a manual section.
constexpr const char* kSessionSteps =
    "  start ARGS...         start the player with these arguments\n"
    "  wait MS               advance the virtual clock\n"
    "  move X Y              move the pointer (page pixels)\n"
    "  press X Y [right]     a button goes down; release X Y [right] lets it go\n"
    "  click X Y [right]     move, press and release\n"
    "  dblclick X Y          a double click\n"
    "  wheel X Y N           turn the wheel N notches (positive scrolls up)\n"
    "  drop X Y FILE...      drop files on the window at (X, Y)\n"
    "  key NAME              Return, Escape, Tab, BackSpace, Left, F1, a, ctrl+c, shift+Tab\n"
    "  type TEXT             type the rest of the line\n"
    "  answer KIND VALUE     answer the next box or dialog: message OK|Yes|No|Cancel|...,\n"
    "                        open PATH|cancel, save PATH|cancel, folder PATH|cancel,\n"
    "                        colour 0xBBGGRR|cancel\n"
    "  snapshot FILE.png     write the window's picture\n"
    "  vars                  log the variable store";

// Where the windowed player lists what a project lacks; the help and the manual name the file.
constexpr const char* kDiagnosticsText =
    "Missing files, substituted fonts, components this system lacks and refused operations are "
    "listed, once each, in the diagnostics file (windowed player; the headless log has them as "
    "diagnostic events): ";

// Shared by the --help title in parseOptions and the summary line of the manual page, so the two
// cannot drift apart.
constexpr const char* kSummary = "plays Korvander projects (.kvp files and standalone executables)";

// Every option of the program, for parsing, --help, the manual page and the completion.
void defineCommandLine(CLI::App& app, Options& o) {
    // Printing the version makes parse throw; parseOptions turns that into -1, so main exits 0
    // without starting anything.
    app.set_version_flag("--version", KVR_VERSION);
    app.add_flag("--headless", o.headless, "run without a display (virtual clock, JSON log)");
    // A given --session also switches on headless mode in parseOptions, so --headless may be left
    // out.
    app.add_option("--session", o.session, "session script driving a headless run")
        ->check(CLI::ExistingFile)
        ->type_name("FILE");
    // A value outside 1..8, for example --scale 9, fails the parse, and parseOptions returns 2.
    app.add_option("--scale", o.scale, "show the page N times larger")
        ->check(CLI::Range(1, 8))
        ->type_name("N");
    app.add_flag("--fullscreen", o.fullscreen, "start on the whole display (Alt+Enter toggles)");
    app.add_option("--log", o.logFile, "write the JSON-lines event log to FILE")->type_name("FILE");
    app.add_option("--codepage", o.codepage, "code page of the project's 8-bit text (CP1252)")
        ->type_name("CP");
    app.add_option("--soundfont", o.soundfont,
                   "General MIDI soundfont for MIDI music (default: the installed FluidR3_GM)")
        ->type_name("FILE");
    // There is no default value here, so an absent --flash leaves o.flash empty and the player's
    // setting decides.
    app.add_option("--flash", o.flash,
                   "Flash movies: none (never look for a Flash player) or auto (use one when "
                   "available; default, or the setting \"Flash\" of the section \"Player\")")
        ->check(CLI::IsMember({"none", "auto"}))
        ->type_name("none|auto");
    app.add_option("--browser", o.browser,
                   "web pages in Browser objects: none (never start a web engine; the objects "
                   "say no web browser is available) or auto (default)")
        ->check(CLI::IsMember({"none", "auto"}))
        ->type_name("none|auto");
    app.add_option("--audio-out", o.audioOut,
                   "headless: write the mixed sound to FILE.wav (16-bit stereo, 44,100 Hz, "
                   "following the virtual clock)")
        ->type_name("FILE");
    app.add_option("--print-to", o.printTo,
                   "write every print job as a numbered PDF file (print-001.pdf ...) into DIR")
        ->check(CLI::ExistingDirectory)
        ->type_name("DIR");
    app.add_option("--printer", o.printer, "print to this CUPS destination (else the default)")
        ->type_name("NAME");
    app.add_option("--cd", o.cdFolder,
                   "folder that stands for the CD-ROM drive (else the setting CDFolder)")
        ->check(CLI::ExistingDirectory)
        ->type_name("DIR");
    // take_all keeps every value given. Each value must have the X=DIR form, which parseOptions
    // checks.
    app.add_option("--drive", o.drives,
                   "map a drive letter to a folder, e.g. E=/media/disc (also the setting Drives)")
        ->type_name("X=DIR")
        ->take_all();
    // An empty group hides the option from --help. manualPage and completionScript also skip
    // options with an empty group, so these two flags appear nowhere.
    app.add_flag("--manpage", o.manpage, "print the manual page (roff)")->group("");
    app.add_flag("--bash-completion", o.completion, "print the bash completion script")->group("");
    app.add_option(
        "project", o.projectArgs,
        "the project (.kvp or standalone .exe) and its own arguments, e.g. ECPA|SA:Intro");
    // Built at run time because it ends with the diagnostics file's default path, which depends on
    // the environment.
    app.footer(std::string("Session scripts (--session FILE) drive a headless run, one step a "
                           "line:\n") +
               kSessionSteps + "\nThe log is described in docs/session-log.md.\n\n" +
               kDiagnosticsText + platform::DiagnosticsFile::defaultPath().string() + ".");
}

// An option's names ("-h, --help") and the name of its value ("FILE"; empty for a flag).
std::string optionNames(const CLI::Option& option) {
    // Short names come first with "-", then long names with "--", joined by ", ". For example,
    // help gives "-h, --help" and scale gives "--scale".
    std::string names;
    for (const std::string& name : option.get_snames())
        names += (names.empty() ? "-" : ", -") + name;
    for (const std::string& name : option.get_lnames())
        names += (names.empty() ? "--" : ", --") + name;
    return names;
}
std::string valueName(const CLI::Option& option) {
    // A type size of 0 marks a flag, which takes no value and so has no value name.
    if (option.get_type_size() == 0) return {};
    const std::string type = option.get_type_name();
    // When there is no ':', find returns npos and substr keeps the whole type name.
    return type.substr(0, type.find(':'));  // without the checks' descriptions
}

// The manual page from the same definitions as --help.
app::ManualPage manualPage(const CLI::App& app) {
    // Helper that builds a ManualSection; sections without a preformatted block leave it empty.
    auto section = [](std::string title, std::vector<std::string> paragraphs,
                      std::string preformatted = {}) {
        app::ManualSection s;
        s.title = std::move(title);
        s.paragraphs = std::move(paragraphs);
        s.preformatted = std::move(preformatted);
        return s;
    };
    app::ManualPage page;
    page.name = "kvrplayer";
    page.summary = kSummary;
    page.synopsis = "[OPTIONS] [PROJECT [ARGUMENTS...]]";
    page.sections.push_back(section(
        "Description",
        {"kvrplayer plays projects made with the Korvander authoring tool: .kvp project "
         "documents, and Windows standalone executables that carry a project. Without a "
         "project it asks for one with the desktop's file chooser.",
         "Arguments after the project belong to the project (for example ECPA|SA:Intro to "
         "start on the page Intro). A project argument that itself starts with -- can follow "
         "a lone --."}));
    app::ManualSection options = section("Options", {});
    // Goes through the options in definition order, so the manual lists them in the same order as
    // --help. Hidden options (empty group) and the positional project are left out.
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_group().empty() || option->get_positional()) continue;
        std::string term = optionNames(*option);
        // Appends the value name after the option names, for example "--scale N"; flags get no
        // suffix.
        if (!valueName(*option).empty()) term += " " + valueName(*option);
        options.entries.push_back({term, option->get_description()});
    }
    page.sections.push_back(options);
    page.sections.push_back(section("Session scripts",
                                    {"A headless run (--headless --session FILE) is driven by a "
                                     "session script, one step a line:"},
                                    kSessionSteps));
    page.sections.push_back(section(
        "Files", {"Settings (window places, saved variables, the CD folder and drive letters, the "
                  "program that runs Windows programs) live in "
                  "$XDG_CONFIG_HOME/Tolmarin/Korvander Player/, one INI file a section.",
                  std::string(kDiagnosticsText) +
                      "$XDG_STATE_HOME/kvrplayer/kvrplayer.log (by default "
                      "~/.local/state/kvrplayer/kvrplayer.log); a file grown past a megabyte is "
                      "moved to kvrplayer.log.1."}));
    page.sections.push_back(section("See also", {"kvrtool(1)"}));
    return page;
}

// Every visible long option is a completion word. Options whose value name is exactly FILE (such
// as --session, --log, --soundfont, --audio-out) or DIR (such as --print-to, --cd) are also passed
// in separate lists. --drive has the value name "X=DIR", so it is in neither list.
std::string completionScript(const CLI::App& app) {
    std::vector<std::string> words, files, folders;
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_group().empty() || option->get_positional()) continue;
        for (const std::string& name : option->get_lnames()) {
            words.push_back("--" + name);
            if (valueName(*option) == "FILE") files.push_back("--" + name);
            if (valueName(*option) == "DIR") folders.push_back("--" + name);
        }
    }
    return app::bashCompletion("kvrplayer", words, files, folders);
}

// Our own options start with "--"; everything else belongs to the project. A project argument
// that itself starts with "--" can follow a lone "--".
int parseOptions(int argc, char** argv, Options& o) {
    // Returns 0 to go on, -1 when something was printed and the program should exit 0, and 2 for a
    // bad command line (main passes 2 through unchanged).
    CLI::App app{std::string("kvrplayer - ") + kSummary, "kvrplayer"};
    defineCommandLine(app, o);
    app.positionals_at_end(false);
    // Arguments the parser cannot match stay in remaining() instead of failing the parse; they are
    // appended to projectArgs below.
    app.allow_extras(true);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help, the version or the error message, and returns 0 only for help
        // and version.
        return app.exit(e) == 0 ? -1 : 2;  // -1: help or version printed
    }
    // These flags are checked after parsing so that the options printed come from the full
    // definition. Both stop the program with exit 0 and never reach the backend.
    if (o.manpage || o.completion) {
        std::fputs(o.manpage ? app::toRoff(manualPage(app), KVR_VERSION).c_str()
                             : completionScript(app).c_str(),
                   stdout);
        return -1;
    }
    for (const std::string& extra : app.remaining()) o.projectArgs.push_back(extra);
    // This must come before the --audio-out check, so that --session with --audio-out is accepted
    // without --headless.
    if (!o.session.empty()) o.headless = true;
    // Only the --drive entries are checked here; the result in checked is discarded. The mappings
    // actually used are built later by withDriveSettings, together with the settings.
    shell::DriveTable checked;
    for (const std::string& refused :
         shell::applyDriveMappings({std::nullopt, o.drives}, checked)) {
        std::fprintf(stderr, "kvrplayer: --drive %s\n", refused.c_str());
        return 2;
    }
    // The sound file follows the virtual clock, which only a headless run has.
    if (!o.audioOut.empty() && !o.headless) {
        std::fprintf(stderr, "kvrplayer: --audio-out needs a headless run (--headless)\n");
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // Maps parseOptions' result: -1 becomes exit 0, and 2 is returned as it is.
    int rc = parseOptions(argc, argv, o);
    if (rc != 0) return rc < 0 ? 0 : rc;

    // The event log: standard output when headless, a file with --log.
    std::FILE* logFile = nullptr;
    // The log file is opened before the session script and the backend, so an unwritable path
    // fails early with exit 2. Every later early return closes it.
    if (!o.logFile.empty()) {
        logFile = std::fopen(o.logFile.c_str(), "w");
        if (!logFile) {
            std::fprintf(stderr, "kvrplayer: cannot write the log file %s: %s\n", o.logFile.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }
    // Headless runs log to standard output unless --log is given. A windowed run without --log
    // gets a null stream, which is what log.enabled() later tests.
    platform::EventLog log(logFile ? logFile : (o.headless ? stdout : nullptr));

    // A bad session script stops the run before anything starts.
    std::optional<platform::headless::SessionScript> script;
    if (!o.session.empty()) {
        platform::headless::SessionError error;
        // The third argument tells the loader whether project arguments were given on the command
        // line. A null result fills error and ends the run with exit 2.
        script = platform::headless::loadSessionScript(o.session, error, !o.projectArgs.empty());
        if (!script) {
            // A positive line number is printed as file:line: message; otherwise only the file
            // name is prefixed.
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
    // The headless flag alone picks the backend. Any failure to find or start it exits with 3,
    // which keeps it apart from command-line errors (2).
    const platform::Backend* backend = findBackend(o.headless ? "headless" : "sdl");
    platform::Platform platform;
    std::string error;
    if (!backend || !backend->init(backendOptions, platform, error)) {
        std::fprintf(stderr, "kvrplayer: %s\n", error.c_str());
        if (logFile) std::fclose(logFile);
        return 3;
    }
    // In a window, what a project lacks also goes to the diagnostics file.
    std::unique_ptr<platform::DiagnosticsFile> diagnostics;
    // The heading is "kvrplayer" followed by the project arguments, for example "kvrplayer
    // game.kvp ECPA|SA:Intro".
    if (!o.headless) {
        std::string heading = "kvrplayer";
        for (const std::string& arg : o.projectArgs) heading += " " + arg;
        diagnostics = std::make_unique<platform::DiagnosticsFile>(
            platform::DiagnosticsFile::defaultPath(), heading);
        // The lambda holds a raw pointer into diagnostics. The sink is cleared during teardown
        // before diagnostics is destroyed at the end of main, so the pointer is never used after
        // the file is gone.
        log.setDiagnosticSink([file = diagnostics.get()](const std::string& kind,
                                                         const std::string& subject,
                                                         const std::string& detail) {
            file->write(kind, subject, detail);
        });
    }
    // In a window, boxes are shown by the backend and also recorded when a log is written.
    std::unique_ptr<platform::MessageSink> logged;
    if (!o.headless && log.enabled()) {
        // The wrapper is built around a reference to the backend's sink. After the swap,
        // platform.messages holds the wrapper and logged owns the original. Teardown resets
        // platform.messages before logged, so the wrapper never outlives the sink it refers to.
        logged = std::make_unique<platform::LoggingMessageSink>(*platform.messages, log);
        std::swap(logged, platform.messages);  // `logged` now keeps the backend's sink alive
    }

    // Constructed after the swap above, so boxes raised by the settings store are also recorded in
    // the log.
    platform::IniSettingsStore settings(platform::IniSettingsStore::defaultFolder(),
                                        platform.messages.get());
    shell::PlayerOptions playerOptions;
    playerOptions.selfPath = selfPath();
    playerOptions.codepage = o.codepage;
    playerOptions.soundfont = o.soundfont;
    playerOptions.flash = o.flash;
    playerOptions.browser = o.browser;
    // On a virtual clock every web page loads to its end before the run goes on.
    playerOptions.browserSettles = o.headless;
    playerOptions.desktopRecentFiles = !o.headless;
    playerOptions.print.folder = o.printTo;
    playerOptions.print.printer = o.printer;
    // A headless run never reaches the system's printers: without --print-to its jobs ask for
    // a PDF file name, which the session script answers.
    playerOptions.print.systemPrinters = !o.headless;
    // The command-line CD folder and drive letters go in first; withDriveSettings combines them
    // with the CDFolder and Drives settings.
    shell::DriveOptions drives;
    if (!o.cdFolder.empty()) drives.cdFolder = o.cdFolder;
    drives.drives = o.drives;
    playerOptions.drives = shell::withDriveSettings(std::move(drives), &settings);
    int exitCode = 0;
    {
        // Scoped so that the Player is destroyed before the log, platform and log file are torn
        // down below.
        shell::Player player(platform, settings, log, playerOptions);
        if (o.headless) {
            shell::SessionPlayerAdapter adapter(player);
            auto* loop = static_cast<platform::headless::HeadlessLoop*>(platform.loop.get());
            bool started = true;
            // The player is started here when project arguments were given or there is no script.
            // With a script but no project, the script's own start step starts it. pump processes
            // the work that starting queued.
            if (!o.projectArgs.empty() || !script) {
                started = adapter.start(o.projectArgs);
                loop->pump();
            }
            if (script) {
                exitCode = platform::headless::runSession(*script, platform, adapter, log, stderr);
            } else {
                // Without a script the run ends at once: session_end records whether the player is
                // still running, and the exit code is 1 only when start failed.
                log.write("session_end", {{"running", player.running()}});
                exitCode = started ? 0 : 1;
            }
        } else {
            // Only a Running result enters the event loop, whose return value becomes the exit
            // code. Failed gives 1; any other result gives 0.
            shell::StartResult result = player.start(o.projectArgs);
            if (result == shell::StartResult::Running)
                exitCode = platform.loop->run();
            else
                exitCode = result == shell::StartResult::Failed ? 1 : 0;
        }
    }
    // The log outlives the platform and the diagnostics file, so its clock and diagnostic sink are
    // dropped first.
    log.setClock(nullptr);
    log.setDiagnosticSink(nullptr);
    // The wrapper sink is released before the backend sink it wraps.
    platform.messages.reset();
    logged.reset();
    // Replacing the platform with an empty one destroys the backend's parts while the log file is
    // still open.
    platform = platform::Platform{};
    if (logFile) std::fclose(logFile);
    return exitCode;
}
