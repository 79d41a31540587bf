// The desktop's list of recently used files (~/.local/share/recently-used.xbel), which the file
// choosers of GTK desktops (and the portal's) offer under "Recent". The player adds each project
// it opens, so the next start without a project offers them there.
#pragma once

#include <filesystem>
#include <string>

namespace kvr::platform {

struct RecentFile {
    std::filesystem::path file;  // absolute
    std::string mimeType;        // "application/x-korvander-project"
    std::string application;     // "kvrplayer"
    std::string command;         // how to open it again: "kvrplayer %f"
};

// Adds (or refreshes) the entry in the bookmark file `list` (empty: the desktop's own,
// $XDG_DATA_HOME/recently-used.xbel). False, with `error`, when the list cannot be read or
// written; the list is then left as it was.
bool addRecentFile(const RecentFile& recent, std::string& error,
                   const std::filesystem::path& list = {});

}  // namespace kvr::platform
