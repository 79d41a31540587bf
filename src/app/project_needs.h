// What a project needs from the machine it plays on, found without playing it: the files it
// names (through the path macros, the drive table and case-insensitive matching), the fonts it
// asks for and what stands in for them, and the components this system lacks.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "document/project.h"

namespace kvr::app {

struct FileNeed {
    std::string reference;  // as the project writes it
    std::string place;      // "page Intro, object Logo, over sound"
    std::string role;       // sound, picture, video, program, project, document, plug-in, file
    std::string host;       // the file on this machine ("" when the name maps nowhere)
    std::string status;     // found, missing, embedded
};

struct FontNeed {
    std::string face;    // the face name the project asks for
    std::string family;  // what this machine draws it with
    std::string status;  // installed, substitute (metric-compatible), fallback
    int objects = 0;
};

struct ComponentNeed {
    std::string component;  // windows-program, plug-in, flash, web-browser, cd-drive ...
    std::string place;
    std::string detail;
    bool available = false;
};

struct ProjectNeeds {
    std::vector<FileNeed> files;
    std::vector<FontNeed> fonts;
    std::vector<ComponentNeed> components;
    std::vector<std::string> advice;  // settings a user may want, one sentence each
    // Files missing plus components not available: 0 means the project has what it needs.
    int missing() const;
    nlohmann::ordered_json toJson() const;
};

struct NeedsServices {
    // Path macros expanded, then the host path ("" when the name maps nowhere).
    std::function<std::string(const std::string&)> expand;
    std::function<std::string(const std::string&)> hostPath;
    // The family drawn for a face, and whether it is a metric-compatible substitute.
    std::function<std::string(const std::string&)> fontFamily;
    std::function<bool(const std::string& face, const std::string& family)> isSubstitute;
    bool hasCdDrive = false;        // --cd or the settings name the CD-ROM drive's folder
    bool hasWindowsRunner = false;  // a program to run Windows programs is set
};

ProjectNeeds findProjectNeeds(const document::Project& project, const NeedsServices& services);

}  // namespace kvr::app
