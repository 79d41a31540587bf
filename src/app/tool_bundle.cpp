// kvrtool bundle PLAYER PROJECT OUT [--instance NAME]
//
// Appends a project document to a kvrplayer binary, behind a standalone trailer, so that OUT
// runs the project by itself. A player that already carries a project has it replaced.
// With --instance NAME the project asks for a single running instance named NAME.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/container.h"
#include "shell/container_writer.h"

namespace kvr::app {

namespace {

void usage() {
    std::fprintf(
        stderr,
        "usage: kvrtool bundle PLAYER PROJECT.kvp OUT [--instance NAME]\n"
        "  PLAYER     a kvrplayer binary (a project it already carries is replaced)\n"
        "  PROJECT    the project document to append\n"
        "  OUT        the executable to write\n"
        "  --instance NAME  allow one running copy only; NAME (1-38 bytes) identifies it\n");
}

}  // namespace

int runBundle(int argc, char** argv) {
    std::vector<std::string> files;
    shell::BundleOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--instance") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kvrtool bundle: --instance needs a name\n");
                return 2;
            }
            options.instanceName = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage();
            return 0;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            std::fprintf(stderr, "kvrtool bundle: unknown option %s\n", argv[i]);
            usage();
            return 2;
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.size() != 3) {
        usage();
        return 2;
    }
    std::string error = shell::writeBundle(files[0], files[1], files[2], options);
    if (!error.empty()) {
        std::fprintf(stderr, "kvrtool bundle: %s\n", error.c_str());
        return 1;
    }
    shell::FileByteSource out(files[2]);
    shell::ContainerInfo info;
    if (!out.ok() || shell::locateContainer(out, info) != shell::ContainerStatus::Ok) {
        std::fprintf(stderr, "kvrtool bundle: %s was written but its container does not check\n",
                     files[2].c_str());
        return 1;
    }
    std::printf("%s: player %llu bytes, project %llu bytes%s%s\n", files[2].c_str(),
                static_cast<unsigned long long>(info.payloadOffset),
                static_cast<unsigned long long>(info.projectSize()),
                info.singleInstance ? ", single instance " : "",
                info.singleInstance ? info.instanceName.c_str() : "");
    return 0;
}

}  // namespace kvr::app
