// kvrtool pack: a project document built from a readable JSON description, script files and
// assets on disk. The description format is documented in docs/pack-format.md.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/project.h"
#include "document/writer/project_writer.h"

namespace kvr::pack {

struct PackResult {
    bool ok = false;
    document::Project project;
    document::writer::WriteOptions options;
    // One line per problem: "FILE: JSON.PATH: message" or "SCRIPT.kvs:LINE: message".
    std::vector<std::string> errors;
};

// Builds the project model from description text. `sourceName` names the description in
// messages; relative paths of assets and script files resolve against `baseDir`.
PackResult buildProject(std::string_view jsonText, const std::string& sourceName,
                        const std::string& baseDir);

// Reads the description file and builds the model (paths resolve against the file's folder).
PackResult buildProjectFile(const std::string& path);

// Builds the description and writes the document to `outPath` (through a temporary file, so a
// failed pack never leaves a half-written document). Returns the problems; empty on success.
std::vector<std::string> packFile(const std::string& jsonPath, const std::string& outPath);

}  // namespace kvr::pack
