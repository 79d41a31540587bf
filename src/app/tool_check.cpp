// kvrtool check FILE [--json] [--codepage CP] [--cd DIR] [--drive X=DIR]...: what a project needs
// on this machine and what is missing, without playing it. Exit code 0 when nothing is missing,
// 1 when something is (or the document cannot be read), 2 for a wrong command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/project_needs.h"
#include "app/tool_document_load.h"
#include "base/ascii.h"
#include "gfx/font.h"
#include "platform/settings_store.h"
#include "shell/drive_options.h"
#include "shell/host_path.h"
#include "shell/path_macros.h"
#include "shell/program_launcher.h"
#include "shell/temp_folder.h"

namespace kvr::app {

namespace {

constexpr const char* kUsage =
    "usage: kvrtool check FILE [--json] [--codepage CP] [--cd DIR] [--drive X=DIR]...\n";

// The plain-text report. A found file's host path is shown only when it differs from the reference
// as written, and the last line is the missing count.
std::string summary(const ProjectNeeds& needs, const std::string& codepage) {
    std::string out;
    out += "code page: " + codepage + "\n";
    out += "files:\n";
    for (const FileNeed& f : needs.files) {
        out += "  " + f.status + "  " + f.reference + "  (" + f.role + "; " + f.place + ")";
        if (f.status == "found" && f.host != f.reference) out += " -> " + f.host;
        out += "\n";
    }
    out += "fonts:\n";
    for (const FontNeed& f : needs.fonts)
        out += "  " + f.status + "  " + f.face + " -> " + f.family + "\n";
    out += "components:\n";
    for (const ComponentNeed& c : needs.components)
        out += std::string("  ") + (c.available ? "available" : "missing") + "  " + c.component +
               "  (" + c.place + "): " + c.detail + "\n";
    for (const std::string& advice : needs.advice) out += "advice: " + advice + "\n";
    out += needs.missing() == 0 ? "nothing is missing\n"
                                : std::to_string(needs.missing()) + " missing\n";
    return out;
}

}  // namespace

int runCheck(int argc, char** argv) {
    // The code page defaults to CP1252 unless --codepage is given.
    std::string path, codepage = "CP1252";
    bool json = false;
    shell::DriveOptions drives;
    for (int i = 1; i < argc; ++i) {
        // Options that take a value match only when one follows. A trailing "--cd" therefore falls
        // to the last branch and exits 2, as does a second file name.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--codepage") == 0 && hasValue) {
            codepage = argv[++i];
        } else if (std::strcmp(argv[i], "--cd") == 0 && hasValue) {
            drives.cdFolder = argv[++i];
        } else if (std::strcmp(argv[i], "--drive") == 0 && hasValue) {
            drives.drives.push_back(argv[++i]);
        } else if (path.empty() && argv[i][0] != '-') {
            path = argv[i];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (path.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    ToolDocument doc = loadToolDocument(path, codepage);
    if (doc.result.failed) {
        // The error line comes before the loader's collected messages; an empty error gets a
        // generic text.
        std::fprintf(
            stderr, "kvrtool check: %s\n",
            doc.result.error.empty() ? "the document cannot be read" : doc.result.error.c_str());
        for (const std::string& m : doc.messages) std::fprintf(stderr, "%s\n", m.c_str());
        return 1;
    }

    // The same drives, macros and settings the player would use.
    platform::IniSettingsStore settings(platform::IniSettingsStore::defaultFolder(), nullptr);
    // Drive settings from the player's settings store are merged into the command-line drives
    // before mapping.
    drives = shell::withDriveSettings(std::move(drives), &settings);
    shell::HostPathContext paths;
    // The first refused mapping is reported and ends the run with exit code 2.
    for (const std::string& refused : shell::applyDriveMappings(drives, paths.drives)) {
        std::fprintf(stderr, "kvrtool check: --drive %s\n", refused.c_str());
        return 2;
    }
    shell::TempEnvironment env = shell::TempEnvironment::fromProcess();
    shell::ApplicationFolders folders =
        shell::projectFolders(path, paths.drives, drives.cdFolder, shell::platformTempFolder(env),
                              shell::privateTempFolderPath(env));
    gfx::FontLibrary fonts({}, codepage);

    NeedsServices services;
    // The lambdas capture folders, paths and fonts by reference; all are locals that outlive
    // findProjectNeeds below.
    services.expand = [&](const std::string& text) { return shell::ExpandPath(text, folders, ""); };
    services.hostPath = [&](const std::string& expanded) {
        // A name that maps nowhere becomes "", which Collector then reports as missing.
        return shell::toHostPath(expanded, paths).value_or(std::string());
    };
    services.fontFamily = [&](const std::string& face) { return fonts.resolveFamily(face); };
    services.isSubstitute = [](const std::string& face, const std::string& family) {
        // Substitute names are compared without case against the family actually chosen.
        for (const std::string& substitute : gfx::FontLibrary::substitutesFor(face))
            if (ascii::equalsNoCase(substitute, family)) return true;
        return false;
    };
    // Taken from the folders after settings are merged, so a CD folder from either --cd or the
    // settings counts.
    services.hasCdDrive = !folders.cdDrive.empty();
    services.hasWindowsRunner = !shell::windowsRunner(&settings).empty();
    ProjectNeeds needs = findProjectNeeds(doc.project, services);

    if (json) {
        nlohmann::ordered_json out;
        out["project"] = path;
        out["codepage"] = codepage;
        const nlohmann::ordered_json found = needs.toJson();
        // "project" and "codepage" come first, followed by the keys of toJson in their order.
        for (const auto& [key, value] : found.items()) out[key] = value;
        // replace turns bytes that are not valid UTF-8 into U+FFFD instead of letting dump throw.
        std::string text = out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    } else {
        std::string text = summary(needs, codepage);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    // Fonts drawn with a fallback do not change the exit code; only missing files and components
    // do.
    return needs.missing() == 0 ? 0 : 1;
}

}  // namespace kvr::app
