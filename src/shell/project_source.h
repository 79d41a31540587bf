// Where the start-up finds its project: appended to this player (a bundled kvrplayer), in a
// Windows standalone executable named on the command line, or in a project document.
#pragma once

#include <optional>
#include <string>

#include "document/embedded_file_store.h"
#include "document/project.h"
#include "platform/message_box.h"
#include "shell/command_line.h"

namespace kvr::shell {

struct LoadedProject {
    document::Project project;
    std::string path;  // the project document, or the executable that carries it
    bool fromContainer = false;
    bool singleInstance = false;  // the container asks for one running copy
    std::string instanceName;
};

enum class LoadStatus { Ok, Failed, Cancelled };

struct LoadOptions {
    std::string selfPath;  // this program (a bundled player carries its own project)
    std::string codepage = "CP1252";
    platform::MessageSink* messages = nullptr;
    // Where embedded files are unpacked while the project is read; null: they stay in memory.
    document::EmbeddedFileStore* embeddedFiles = nullptr;
};

// Finds and reads the start project. Every failure has shown its one message when this
// returns Failed. With no project at all the caller offers a file dialog.
LoadStatus loadStartProject(const StartRequest& request, const LoadOptions& options,
                            LoadedProject& out);

// Reads a project document (for the hand-over and for switching projects). No message when the
// file cannot be opened or is not a project.
bool OpenProjectDocument(const std::string& path, const LoadOptions& options,
                         document::Project& project);

// Whether the file starts with an archive string that contains "Korvander".
bool looksLikeProject(const std::string& path);

}  // namespace kvr::shell
