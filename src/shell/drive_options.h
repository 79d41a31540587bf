// Which host folders stand for a project's drives: the folder that plays the CD-ROM drive and
// "X=DIR" mappings of further letters. They come from the command line (--cd, --drive) and,
// where it gives none, from the user's settings (section "Player": "CDFolder", and "Drives" as
// "X=DIR" entries separated by ';').
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/host_path.h"

namespace kvr::platform {
class SettingsStore;
}

namespace kvr::shell {

inline constexpr const char* kDriveSettingsSection = "Player";
inline constexpr const char* kCdFolderKey = "CDFolder";
inline constexpr const char* kDrivesKey = "Drives";

struct DriveOptions {
    std::optional<std::string> cdFolder;  // the CD-ROM drive's folder; none: no CD drive
    std::vector<std::string> drives;      // "X=DIR", later entries win for the same letter
};

// The command line's choices completed from the settings: the settings' CD folder when the
// command line names none, and the settings' drives before the command line's (so a letter the
// command line maps keeps its folder). `settings` may be null.
DriveOptions withDriveSettings(DriveOptions commandLine, platform::SettingsStore* settings);

// Maps every valid entry of `options.drives` into `table` and returns one line per refused
// entry ("X=DIR: reason").
std::vector<std::string> applyDriveMappings(const DriveOptions& options, DriveTable& table);

}  // namespace kvr::shell
