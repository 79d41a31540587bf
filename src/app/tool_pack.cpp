// kvrtool pack DESCRIPTION.json OUT.kvp: builds a project document from its text sources.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/pack/pack.h"

namespace kvr::app {

// Only "pack --help" as the sole argument exits with 0. Any other argument count, or --help in
// place of the description, prints usage and exits with 2.
int runPack(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr,
                     "usage: kvrtool pack DESCRIPTION.json OUT.kvp\n"
                     "Builds a project document from a JSON description, its script files and\n"
                     "assets (see docs/pack-format.md).\n");
        return argc == 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    // packFile returns the problems it found, and an empty list means success.
    std::vector<std::string> errors = pack::packFile(argv[1], argv[2]);
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    if (!errors.empty()) {
        std::fprintf(stderr, "kvrtool pack: %zu problem%s, nothing written\n", errors.size(),
                     errors.size() == 1 ? "" : "s");
        return 1;
    }
    return 0;
}

}  // namespace kvr::app
