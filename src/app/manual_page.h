// One description of a program's command line that gives its manual page (roff) and its bash
// completion, so that neither can drift from what the program accepts.
#pragma once

#include <string>
#include <vector>

namespace kvr::app {

struct ManualEntry {
    std::string term;  // "--cd DIR", "pack DESCRIPTION.json OUT.kvp"
    std::string text;
};

struct ManualSection {
    std::string title;  // "OPTIONS"
    std::vector<std::string> paragraphs;
    std::string preformatted;          // shown as written after the paragraphs (tables)
    std::vector<ManualEntry> entries;  // a tagged list at the end
};

struct ManualPage {
    std::string name;      // "kvrplayer"
    std::string summary;   // the NAME line's text after the dash
    std::string synopsis;  // after the program's name: "[OPTIONS] PROJECT [ARGUMENTS...]"
    std::vector<ManualSection> sections;
};

// The page in man(7) macros. `version` goes into the title line.
std::string toRoff(const ManualPage& page, const std::string& version);

// A bash completion script: `words` are completed after the program name (options or
// subcommands); `fileOptions` are followed by a file name, `folderOptions` by a folder.
std::string bashCompletion(const std::string& program, const std::vector<std::string>& words,
                           const std::vector<std::string>& fileOptions,
                           const std::vector<std::string>& folderOptions);

}  // namespace kvr::app
