/*
 * Appends one timestamped line per diagnostic to a log file that is opened on the first write().
 * open() creates the folder, moves an oversized file aside, opens the file for appending and
 * writes the heading. A failure is remembered, so later writes return at once without retrying.
 */
#include "platform/diagnostics_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kvr::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kRotateSize = 1024 * 1024;

std::string now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct rather than a shared one.
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// One line of the file: control characters of project texts become spaces.
std::string oneLine(std::string text) {
    // Newlines and tabs become spaces, so each diagnostic stays on one line; bytes of 0x80 and
    // above, as in UTF-8, are kept.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text;
}

}  // namespace

DiagnosticsFile::DiagnosticsFile(fs::path path, std::string heading)
    : path_(std::move(path)), heading_(std::move(heading)) {}

DiagnosticsFile::~DiagnosticsFile() {
    if (file_) std::fclose(file_);
}

fs::path DiagnosticsFile::defaultPath() {
    fs::path base;
    const char* xdg = std::getenv("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as the XDG base directory rules require.
    if (xdg && *xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : "/tmp") / ".local" / "state";
    }
    return base / "kvrplayer" / "kvrplayer.log";
}

bool DiagnosticsFile::open() {
    if (file_) return true;
    if (failed_) return false;
    std::error_code ec;
    fs::create_directories(path_.parent_path(), ec);
    // For a missing file, file_size returns a huge value with ec set, so the trailing !ec keeps it
    // from being rotated. The rename replaces any older .1.
    if (!ec && fs::file_size(path_, ec) > kRotateSize && !ec) {
        fs::path older = path_;
        older += ".1";
        fs::rename(path_, older, ec);
    }
    // If the rotation failed, the existing file is simply appended to.
    file_ = std::fopen(path_.c_str(), "a");
    if (!file_) {
        failed_ = true;
        std::fprintf(stderr, "kvrplayer: cannot write the diagnostics file %s: %s\n",
                     path_.c_str(), std::strerror(errno));
        return false;
    }
    std::fprintf(file_, "%s %s\n", now().c_str(), oneLine(heading_).c_str());
    return true;
}

void DiagnosticsFile::write(const std::string& kind, const std::string& subject,
                            const std::string& detail) {
    if (!open()) return;
    std::fprintf(file_, "%s %s %s: %s\n", now().c_str(), kind.c_str(), oneLine(subject).c_str(),
                 oneLine(detail).c_str());
    // Each line is flushed so the diagnostics survive a crash.
    std::fflush(file_);
}

}  // namespace kvr::platform
