// kvrtool: the author's and porter's companion to the player.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/tools.h"

namespace kvr::app {
// Subcommand entry points, one per tool_<name>.cpp; each has a row in the table below.
int runScript(int argc, char** argv);
int runDecompile(int argc, char** argv);
int runBundle(int argc, char** argv);
int runPack(int argc, char** argv);
int runInspect(int argc, char** argv);
int runExtract(int argc, char** argv);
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
};

void printHelp() {
    std::printf("usage: kvrtool COMMAND [ARGS...]\n\ncommands:\n");
    for (const ToolCommand& c : kCommands)
        std::printf("  %-10s %-28s %s\n", c.name, c.usage, c.summary);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        printHelp();
        return argc < 2 ? 2 : 0;
    }
    for (const ToolCommand& c : kCommands) {
        if (c.run && std::strcmp(argv[1], c.name) == 0) return c.run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "kvrtool: unknown command '%s' (try 'kvrtool help')\n", argv[1]);
    return 2;
}
