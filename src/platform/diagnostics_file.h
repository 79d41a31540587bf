// The windowed player's diagnostics file: one line per diagnostic (a missing file, a substituted
// font, a component this system lacks, a refused operation), appended to
// $XDG_STATE_HOME/kvrplayer/kvrplayer.log (~/.local/state/kvrplayer/ by default). The file is
// created at the first diagnostic, so a run without problems leaves nothing behind; a file
// grown past a megabyte is moved to kvrplayer.log.1 first. A folder that cannot be written
// costs one line on standard error and nothing else: the player goes on playing.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace kvr::platform {

class DiagnosticsFile {
public:
    // `heading` starts the run's block of lines (the project's name), written with the first
    // diagnostic.
    DiagnosticsFile(std::filesystem::path path, std::string heading);
    ~DiagnosticsFile();
    DiagnosticsFile(const DiagnosticsFile&) = delete;
    DiagnosticsFile& operator=(const DiagnosticsFile&) = delete;

    // The default place: $XDG_STATE_HOME/kvrplayer/kvrplayer.log.
    static std::filesystem::path defaultPath();

    void write(const std::string& kind, const std::string& subject, const std::string& detail);

    // Whether the file could be opened (after the first write).
    bool failed() const { return failed_; }

private:
    bool open();

    std::filesystem::path path_;
    std::string heading_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace kvr::platform
