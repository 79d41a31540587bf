// kvrtool: the author's and porter's companion to the player.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/manual_page.h"
#include "app/tools.h"

#ifndef KVR_VERSION
// Used only when the build does not define KVR_VERSION; it is stamped on the manual page printed
// by --manpage.
#define KVR_VERSION "0.1.0"
#endif

namespace kvr::app {
// Subcommand entry points, one per tool_<name>.cpp; each has a row in the table below.
int runScript(int argc, char** argv);
int runDecompile(int argc, char** argv);
int runBundle(int argc, char** argv);
int runPack(int argc, char** argv);
int runInspect(int argc, char** argv);
int runExtract(int argc, char** argv);
int runCheck(int argc, char** argv);
}  // namespace kvr::app

namespace {

using kvr::app::ToolCommand;

// One row per subcommand.
const ToolCommand kCommands[] = {
    {"help", "", "show this help", nullptr},
    {"script", "FILE|- [--answer Yes|No]", "compile and run script text, print JSON",
     kvr::app::runScript},
    {"decompile", "FILE", "stored script lines back to script text", kvr::app::runDecompile},
    {"bundle", "PLAYER PROJECT OUT [--instance NAME]", "append a project to a kvrplayer binary",
     kvr::app::runBundle},
    {"pack", "DESCRIPTION.json OUT.kvp", "build a project from a JSON description and its sources",
     kvr::app::runPack},
    {"inspect", "FILE [--json] [--codepage CP]", "the whole document (summary or JSON)",
     kvr::app::runInspect},
    {"extract", "FILE DIR", "embedded files, pictures as PNG, scripts as text",
     kvr::app::runExtract},
    {"check", "FILE [--json] [--cd DIR] [--drive X=DIR]",
     "what the project needs on this machine and what is missing", kvr::app::runCheck},
};

// The Commands section comes from kCommands, so it matches printHelp. Each entry is the name plus
// the usage, with a space only when the usage is non-empty: "help" stays alone and extract becomes
// "extract FILE DIR".
kvr::app::ManualPage manualPage() {
    kvr::app::ManualPage page;
    page.name = "kvrtool";
    page.summary = "the author's and porter's companion to kvrplayer";
    page.synopsis = "COMMAND [ARGUMENTS...]";
    kvr::app::ManualSection description;
    description.title = "Description";
    description.paragraphs = {
        "kvrtool reads, checks, takes apart and builds Korvander projects (.kvp documents and "
        "standalone executables that carry a project) without playing them."};
    page.sections.push_back(description);
    kvr::app::ManualSection commands;
    commands.title = "Commands";
    for (const ToolCommand& c : kCommands)
        commands.entries.push_back(
            {std::string(c.name) + (*c.usage ? " " : "") + c.usage, c.summary});
    page.sections.push_back(commands);
    kvr::app::ManualSection exit;
    exit.title = "Exit status";
    exit.paragraphs = {
        "0 when the command succeeded, 1 when it failed on its input, 2 for a "
        "wrong command line."};
    page.sections.push_back(exit);
    kvr::app::ManualSection also;
    also.title = "See also";
    also.paragraphs = {"kvrplayer(1)"};
    page.sections.push_back(also);
    return page;
}

// Completion offers only the subcommand names; no option takes file or folder completion.
std::string completionScript() {
    std::vector<std::string> words;
    for (const ToolCommand& c : kCommands) words.push_back(c.name);
    return kvr::app::bashCompletion("kvrtool", words, {}, {});
}

void printHelp() {
    std::printf("usage: kvrtool COMMAND [ARGS...]\n\ncommands:\n");
    // The name is padded to 10 columns and the usage to 28. A longer usage, such as bundle's,
    // pushes its summary further right.
    for (const ToolCommand& c : kCommands)
        std::printf("  %-10s %-28s %s\n", c.name, c.usage, c.summary);
}

}  // namespace

int main(int argc, char** argv) {
    // Running with no command prints the help but exits 2, the code for a wrong command line.
    // Asking for help explicitly exits 0.
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        printHelp();
        return argc < 2 ? 2 : 0;
    }
    // --manpage and --bash-completion are only recognized as the first argument.
    if (std::strcmp(argv[1], "--manpage") == 0) {
        std::fputs(kvr::app::toRoff(manualPage(), KVR_VERSION).c_str(), stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--bash-completion") == 0) {
        std::fputs(completionScript().c_str(), stdout);
        return 0;
    }
    // The help row has a null run, so it is never dispatched here. A subcommand receives argv
    // shifted by one, so its argv[0] is the command name and argc counts from it.
    for (const ToolCommand& c : kCommands) {
        if (c.run && std::strcmp(argv[1], c.name) == 0) return c.run(argc - 1, argv + 1);
    }
    // Any first argument that matches no runnable row ends here with exit 2.
    std::fprintf(stderr, "kvrtool: unknown command '%s' (try 'kvrtool help')\n", argv[1]);
    return 2;
}
