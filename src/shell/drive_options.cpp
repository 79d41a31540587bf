/*
 * Merges drive choices from the command line and the settings, then applies the merged entries to
 * a DriveTable, collecting one reason for each entry it refuses.
 */
#include "shell/drive_options.h"

#include "base/ascii.h"
#include "platform/settings_store.h"

namespace kvr::shell {

DriveOptions withDriveSettings(DriveOptions commandLine, platform::SettingsStore* settings) {
    if (settings == nullptr) return commandLine;
    DriveOptions merged;
    merged.cdFolder = std::move(commandLine.cdFolder);
    // The settings' CD folder is used only when the command line gave none; a folder that is blank
    // after trimming counts as none.
    if (!merged.cdFolder) {
        std::string folder = ascii::trimCopy(
            settings->getString(kDriveSettingsSection, kCdFolderKey).value_or(""), " \t");
        if (!folder.empty()) merged.cdFolder = std::move(folder);
    }
    const std::string stored = settings->getString(kDriveSettingsSection, kDrivesKey).value_or("");
    size_t start = 0;
    // Using `<=` lets the last entry after the final ';' be read. For "D=/a; E=/b;", the loop
    // yields "D=/a", "E=/b" and an empty entry, which is skipped.
    while (start <= stored.size()) {
        size_t end = stored.find(';', start);
        if (end == std::string::npos) end = stored.size();
        std::string entry = ascii::trimCopy(stored.substr(start, end - start), " \t");
        if (!entry.empty()) merged.drives.push_back(std::move(entry));
        start = end + 1;
    }
    // The command line's entries come last, so when addOption sets the same letter again, the
    // command line's folder wins.
    for (std::string& entry : commandLine.drives) merged.drives.push_back(std::move(entry));
    return merged;
}

std::vector<std::string> applyDriveMappings(const DriveOptions& options, DriveTable& table) {
    std::vector<std::string> refused;
    for (const std::string& entry : options.drives) {
        std::string reason = table.addOption(entry);
        if (!reason.empty()) refused.push_back(entry + ": " + reason);
    }
    return refused;
}

}  // namespace kvr::shell
