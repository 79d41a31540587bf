/*
 * Runs the desktop's file, folder and colour dialogs and returns their answers as optionals, with
 * nullopt for a cancel or a failure. Each file and folder method first asks the portal chooser and
 * falls back to a helper only when portal() returns null. tool() looks for zenity or kdialog on
 * PATH once and remembers the result. ask() runs the helper through run(), which uses posix_spawnp
 * with a pipe on standard output, and keeps the first line. chooseColour goes straight to the
 * helper and parses the answer with parseColourAnswer.
 */
#include "platform/desktop_dialogs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Passed to posix_spawnp so the helper gets the player's own environment.
extern char** environ;

namespace kvr::platform {

namespace {

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string p = path;
    size_t start = 0;
    // Using <= also visits the segment after a trailing colon; empty segments are skipped.
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string dir = p.substr(start, end - start);
        // A program counts only when the file found there is executable.
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// The pair ("Images", "*.png;*.jpg") becomes "--file-filter=Images | *.png *.jpg": semicolons
// separate patterns in the pair, and spaces separate them in zenity's argument.
std::string zenityFilter(const std::pair<std::string, std::string>& f) {
    std::string patterns = f.second;
    for (char& c : patterns)
        if (c == ';') c = ' ';
    return "--file-filter=" + f.first + " | " + patterns;
}

}  // namespace

std::optional<uint32_t> parseColourAnswer(const std::string& text) {
    unsigned r = 0, g = 0, b = 0;
    // The rgba form stops matching after the third number, so any alpha is ignored; %02x reads at
    // most two hex digits per channel.
    if (std::sscanf(text.c_str(), "rgb(%u,%u,%u)", &r, &g, &b) == 3 ||
        std::sscanf(text.c_str(), "rgba(%u,%u,%u", &r, &g, &b) == 3 ||
        std::sscanf(text.c_str(), "#%02x%02x%02x", &r, &g, &b) == 3) {
        if (r > 255 || g > 255 || b > 255) return std::nullopt;
        // Red goes in the lowest byte: "#ff8000" gives 255, 128 and 0, and returns 0x000080FF.
        return (b << 16) | (g << 8) | r;
    }
    return std::nullopt;
}

PortalFileChooser* DesktopDialogs::portal() { return portal_.available() ? &portal_ : nullptr; }

DesktopDialogs::Tool DesktopDialogs::tool() {
    // The PATH search runs only once; later calls reuse tool_ even if PATH changes.
    if (!probed_) {
        probed_ = true;
        tool_ = onPath("zenity") ? Tool::Zenity : onPath("kdialog") ? Tool::KDialog : Tool::None;
    }
    // The warning is shown at most once per object, and only when a message sink was given.
    if (tool_ == Tool::None && !reported_ && messages_) {
        reported_ = true;
        messages_->inform(
            "No dialog is available on this desktop (install xdg-desktop-portal, zenity or "
            "kdialog).",
            {}, Icon::Warning);
    }
    return tool_;
}

std::optional<std::string> DesktopDialogs::ask(const std::vector<std::string>& args) {
    std::optional<std::string> out = run(args);
    if (!out) return std::nullopt;
    size_t nl = out->find('\n');
    // Only the first line counts. An empty first line, as when the helper prints nothing, is
    // treated as cancelled.
    if (nl != std::string::npos) out->resize(nl);
    if (out->empty()) return std::nullopt;
    return out;
}

std::optional<std::string> DesktopDialogs::run(const std::vector<std::string>& args) {
    int pipefd[2];
    // Both ends close on exec. The dup2 onto standard output gives the helper a copy without that
    // flag, so the helper keeps only its output end.
    if (::pipe2(pipefd, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    // argv needs writable char pointers, so the arguments are copied and argv points into the
    // copy, which lives until the spawn is done.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipefd[1]);
    if (rc != 0) {
        ::close(pipefd[0]);
        return std::nullopt;
    }
    std::string out;
    char buf[4096];
    // Reads to the end of output before waiting, so a helper with a lot of output never blocks on
    // a full pipe.
    for (;;) {
        ssize_t n = ::read(pipefd[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(pipefd[0]);
    int status = 0;
    // Retries the wait when a signal interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A nonzero exit, or a helper ended by a signal, gives nothing, whatever it printed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

std::optional<std::string> DesktopDialogs::openFile(const FileDialogRequest& request) {
    if (PortalFileChooser* chooser = portal()) return chooser->openFile(request);
    switch (tool()) {
    case Tool::Zenity: {
        std::vector<std::string> a{"zenity", "--file-selection", "--title=" + request.title};
        if (!request.folder.empty()) a.push_back("--filename=" + request.folder + "/");
        for (auto& f : request.filters) a.push_back(zenityFilter(f));
        return ask(a);
    }
    case Tool::KDialog:
        return ask({"kdialog", "--getopenfilename", request.folder.empty() ? "." : request.folder,
                    "--title", request.title});
    case Tool::None: break;
    }
    return std::nullopt;
}

std::optional<std::string> DesktopDialogs::saveFile(const FileDialogRequest& request) {
    // The suggested start joins folder and file name. With both empty it stays empty, and kdialog
    // gets "." instead.
    std::string start =
        request.folder.empty() ? request.fileName : request.folder + "/" + request.fileName;
    if (PortalFileChooser* chooser = portal()) return chooser->saveFile(request);
    switch (tool()) {
    case Tool::Zenity: {
        std::vector<std::string> a{"zenity", "--file-selection", "--save",
                                   "--title=" + request.title};
        if (!start.empty()) a.push_back("--filename=" + start);
        for (auto& f : request.filters) a.push_back(zenityFilter(f));
        return ask(a);
    }
    case Tool::KDialog:
        return ask({"kdialog", "--getsavefilename", start.empty() ? "." : start, "--title",
                    request.title});
    case Tool::None: break;
    }
    return std::nullopt;
}

std::optional<std::string> DesktopDialogs::chooseFolder(const std::string& title,
                                                        const std::string& folder) {
    if (PortalFileChooser* chooser = portal()) return chooser->chooseFolder(title, folder);
    switch (tool()) {
    case Tool::Zenity: {
        std::vector<std::string> a{"zenity", "--file-selection", "--directory", "--title=" + title};
        if (!folder.empty()) a.push_back("--filename=" + folder + "/");
        return ask(a);
    }
    case Tool::KDialog:
        return ask(
            {"kdialog", "--getexistingdirectory", folder.empty() ? "." : folder, "--title", title});
    case Tool::None: break;
    }
    return std::nullopt;
}

std::optional<uint32_t> DesktopDialogs::chooseColour(uint32_t initial) {
    char hex[16];
    // The initial colour is 0x00BBGGRR, so the low byte is red: 0x00332211 becomes "#112233".
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", initial & 0xFF, (initial >> 8) & 0xFF,
                  (initial >> 16) & 0xFF);
    std::optional<std::string> answer;
    // The portal is skipped here, so colours depend on a helper alone.
    switch (tool()) {
    case Tool::Zenity:
        answer = ask({"zenity", "--color-selection", std::string("--color=") + hex});
        break;
    case Tool::KDialog: answer = ask({"kdialog", "--getcolor", "--default", hex}); break;
    case Tool::None: break;
    }
    if (!answer) return std::nullopt;
    return parseColourAnswer(*answer);
}

}  // namespace kvr::platform
