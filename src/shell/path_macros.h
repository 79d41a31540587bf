// Path macros: "<SrcDir>", "<SrcDrive>", "<CD>", "<File>", "<Embedded>", "<Windows>",
// "<System>" and "<Temp>" in stored and scripted file names.
//
// Every file name a project stores or a script passes goes through ExpandPath first and then
// through the host-path mapping (host_path.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kvr::shell {

// The folders the macros stand for. Folder values are host paths without a trailing
// separator; `srcDrive` and `cdDrive` are drive names such as "C:" that the drive table maps
// (an empty `cdDrive` means there is no CD drive).
struct ApplicationFolders {
    std::string srcDir;             // "<SrcDir>": the folder the project came from
    std::string srcDrive;           // "<SrcDrive>": the project's own drive, mapped to its root
    std::string cdDrive;            // "<CD>"
    std::string privateTempFolder;  // "<Embedded>": where embedded files are unpacked
    std::string windowsFolder;      // "<Windows>"
    std::string systemFolder;       // "<System>"
    std::string tempFolder;         // "<Temp>"
};

// One substitution with the given values. `currentFile` is the value of "<File>".
// The rules, applied for each macro in the order above with "<File>" fourth:
//  - the macro is searched (case-sensitively) in a copy of the text trimmed of blanks;
//  - "<File>" anywhere makes the result the current file alone;
//  - otherwise every occurrence in the text is replaced by the value, followed by a backslash
//    unless the first occurrence is already followed by one.
std::string ExpandPath(std::string_view text, const ApplicationFolders& folders,
                       std::string_view currentFile);

// The player's expander: the folder values are taken once, at the first substitution of the
// run, and kept; the current file is asked for at every substitution.
class PathExpander {
public:
    using FolderSource = std::function<ApplicationFolders()>;
    using CurrentFileSource = std::function<std::string()>;

    PathExpander(FolderSource folders, CurrentFileSource currentFile)
        : folderSource_(std::move(folders)), currentFile_(std::move(currentFile)) {}

    std::string expand(std::string_view text);

    // The values in use (taken now when no substitution has happened yet).
    const ApplicationFolders& folders();

private:
    FolderSource folderSource_;
    CurrentFileSource currentFile_;
    std::optional<ApplicationFolders> folders_;
};

}  // namespace kvr::shell
