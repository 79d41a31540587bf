// From a project's Windows file name to a path on this machine.
//
// Backslashes become slashes; a drive letter goes through the drive table (the project's own
// drive is its root folder, the CD drive is the folder given with --cd, others come from
// --drive X=DIR); each component is matched without regard to case when the exact name does
// not exist, so "IMAGES\Logo.BMP" finds images/logo.bmp.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "shell/path_macros.h"

namespace kvr::shell {

class DriveTable {
public:
    // Maps drive `letter` (A-Z, either case) to a host folder. False for a bad letter or folder.
    bool set(char letter, std::string hostFolder);
    // The folder of a drive, or null when the drive is not mapped.
    const std::string* find(char letter) const;
    bool has(char letter) const { return find(letter) != nullptr; }
    // The first unmapped letter from `from` to Z, or 0 when every one is taken.
    char firstFree(char from = 'D') const;

    // Parses the option value "X=DIR" (also "X:=DIR"). Returns "" or the reason it is refused.
    std::string addOption(std::string_view spec);

private:
    std::array<std::optional<std::string>, 26> folders_;
};

struct HostPathContext {
    DriveTable drives;
    // Relative names resolve here; empty: the process's current folder.
    std::string currentFolder;
};

// The host path for `path` (macros already expanded), or nothing when it names a drive that
// is not mapped or is empty. Rules:
//  - "\" and "/" both separate components; repeated separators count as one;
//  - "X:" (with or without a separator after it) starts at drive X's folder;
//  - a leading separator without a drive starts at the host root (macro values are host
//    folders such as "/run/user/1000/KVRPlayer");
//  - "." is skipped; ".." goes up one component but never above a drive's folder or "/";
//  - any other name is first tried exactly, then matched without regard to (ASCII) case among
//    the entries of its folder; a name that matches nothing is kept as written, and so is
//    everything after it.
std::optional<std::string> toHostPath(std::string_view path, const HostPathContext& context);

// What the macros and the drive table stand for when a project comes from `projectFile`
// (a .kvp document, a Windows standalone executable or a bundled player):
//  - "<SrcDir>" is the absolute folder of that file;
//  - "<SrcDrive>" is "C:", and drive C is that folder unless --drive C=... mapped it already;
//  - with `cdFolder`, "<CD>" is the first free drive letter from D on, mapped to it; without
//    it "<CD>" is empty, as on a machine without a CD drive;
//  - "<Windows>" and "<System>" are "C:\WINDOWS" and "C:\WINDOWS\system32" (on drive C);
//  - "<Temp>" and "<Embedded>" are the given host folders.
ApplicationFolders projectFolders(const std::string& projectFile, DriveTable& drives,
                                  const std::optional<std::string>& cdFolder,
                                  const std::string& tempFolder,
                                  const std::string& privateTempFolder);

// `path` made absolute against the process's current folder (not resolving links).
std::string absolutePath(const std::string& path);

}  // namespace kvr::shell
