/*
 * Maps project paths written with drive letters and backslashes onto host folders. DriveTable
 * holds one optional folder per letter A-Z, filled by set, addOption or projectFolders. toHostPath
 * resolves a path against that table or the current folder. It folds "." and "..", then matches
 * each component against the real folder, ignoring ASCII case, as far as such matches exist.
 * projectFolders must run before toHostPath for the project's drive letters to resolve.
 */
#include "shell/host_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "base/ascii.h"

namespace kvr::shell {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

int driveIndex(char letter) {
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    return -1;
}

bool hasDrive(std::string_view path) {
    return path.size() >= 2 && driveIndex(path[0]) >= 0 && path[1] == ':';
}

std::vector<std::string> splitComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && isSeparator(path[i])) ++i;
        std::size_t start = i;
        while (i < path.size() && !isSeparator(path[i])) ++i;
        if (i > start) parts.emplace_back(path.substr(start, i - start));
    }
    return parts;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` equal to `name` without regard to ASCII case; the smallest such name
// when there are several, so the choice does not depend on the order of the folder.
std::optional<std::string> findIgnoringCase(const std::string& folder, const std::string& name) {
    // An empty folder means the current folder.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir)) {
        if (!ascii::equalsNoCase(entry->d_name, name)) continue;
        std::string candidate = entry->d_name;
        if (candidate == "." || candidate == "..") continue;
        // Keeps the smallest matching name, so two entries that differ only in case, such as
        // "Data" and "data", always resolve the same way.
        if (!best || candidate < *best) best = std::move(candidate);
    }
    ::closedir(dir);
    return best;
}

}  // namespace

bool DriveTable::set(char letter, std::string hostFolder) {
    int index = driveIndex(letter);
    if (index < 0 || hostFolder.empty()) return false;
    while (hostFolder.size() > 1 && hostFolder.back() == '/') hostFolder.pop_back();
    folders_[index] = std::move(hostFolder);
    return true;
}

const std::string* DriveTable::find(char letter) const {
    int index = driveIndex(letter);
    if (index < 0 || !folders_[index]) return nullptr;
    return &*folders_[index];
}

char DriveTable::firstFree(char from) const {
    int start = driveIndex(from);
    if (start < 0) return 0;
    // Only letters from `from` to Z are searched; a table with all of them taken gives 0.
    for (int i = start; i < 26; ++i)
        if (!folders_[i]) return char('A' + i);
    return 0;
}

std::string DriveTable::addOption(std::string_view spec) {
    std::size_t eq = spec.find('=');
    if (eq == std::string_view::npos) return "expected X=DIR, for example D=/media/cdrom";
    std::string_view letter = spec.substr(0, eq);
    // Both "D=/x" and "D:=/x" are accepted.
    if (!letter.empty() && letter.back() == ':') letter.remove_suffix(1);
    if (letter.size() != 1 || driveIndex(letter[0]) < 0)
        return "the drive must be one letter from A to Z";
    std::string folder(spec.substr(eq + 1));
    if (folder.empty()) return "the folder of drive " + std::string(letter) + ": is empty";
    set(letter[0], absolutePath(folder));
    return {};
}

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::string cwd;
    // getcwd(nullptr, 0) allocates its result, which must be freed. If it fails, "/" is used
    // instead.
    if (char* here = ::getcwd(nullptr, 0)) {
        cwd = here;
        std::free(here);
    } else {
        cwd.assign(1, '/');
    }
    if (path.empty() || path == ".") return cwd;
    return joinPath(cwd, path);
}

std::optional<std::string> toHostPath(std::string_view path, const HostPathContext& context) {
    if (path.empty()) return std::nullopt;

    // Where the walk starts, and the components that ".." may not remove.
    std::string root;
    std::vector<std::string> parts;
    std::string_view rest = path;
    // The drive's folder is the root, and it is kept outside `parts`, so ".." cannot climb above
    // it. For example, "D:\..\x" maps to the drive's folder plus "/x".
    if (hasDrive(path)) {
        const std::string* folder = context.drives.find(path[0]);
        if (!folder) return std::nullopt;
        root = *folder;
        rest = path.substr(2);
    } else if (isSeparator(path.front())) {
        root = "/";
    } else {
        root = "/";
        // A relative path starts from the absolute current folder's components, so ".." can remove
        // those.
        parts = splitComponents(
            absolutePath(context.currentFolder.empty() ? "." : context.currentFolder));
    }

    for (std::string& part : splitComponents(rest)) {
        if (part == ".") continue;
        if (part == "..") {
            // A ".." with nothing left to remove is dropped.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }

    std::string result = root;
    bool matching = true;  // stops at the first component that exists in no case
    for (const std::string& part : parts) {
        std::string exact = joinPath(result, part);
        // Once one component exists in no case, every later component is appended as given,
        // because a missing folder has no entries to search.
        if (matching && !exists(exact)) {
            // For example, "/data/Readme.TXT" becomes "/data/readme.txt" when only the lower-case
            // file exists.
            if (std::optional<std::string> found = findIgnoringCase(result, part)) {
                result = joinPath(result, *found);
                continue;
            }
            matching = false;
        }
        result = std::move(exact);
    }
    return result;
}

ApplicationFolders projectFolders(const std::string& projectFile, DriveTable& drives,
                                  const std::optional<std::string>& cdFolder,
                                  const std::string& tempFolder,
                                  const std::string& privateTempFolder) {
    ApplicationFolders folders;
    // Made absolute first, so the path holds a '/'. A project directly in "/" (slash at 0) gets
    // "/" as its folder rather than an empty string.
    std::string file = absolutePath(projectFile);
    std::size_t slash = file.find_last_of('/');
    folders.srcDir = slash == 0 ? "/" : file.substr(0, slash);
    folders.srcDrive = "C:";
    // C: becomes the project's folder unless the table already maps it, for example through an
    // earlier "C=DIR" option.
    if (!drives.has('C')) drives.set('C', folders.srcDir);
    if (cdFolder && !cdFolder->empty()) {
        // The CD folder takes the first free letter from D on. If none is free, cdDrive stays
        // unset.
        if (char letter = drives.firstFree('D')) {
            drives.set(letter, absolutePath(*cdFolder));
            folders.cdDrive = std::string(1, letter) + ":";
        }
    }
    folders.windowsFolder = "C:\\WINDOWS";
    folders.systemFolder = "C:\\WINDOWS\\system32";
    folders.tempFolder = tempFolder;
    folders.privateTempFolder = privateTempFolder;
    return folders;
}

}  // namespace kvr::shell
