// kvrtool inspect FILE [--json] [--codepage CP]: the whole document, as JSON or as a summary.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/tool_document_load.h"
#include "document/inspect/project_json.h"

namespace kvr::app {

// Arguments may come in any order. The first one not starting with '-' is the path. A second path,
// an unknown option, or --codepage without a value prints usage and returns 2.
int runInspect(int argc, char** argv) {
    std::string path;
    std::string codepage = "CP1252";
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--codepage") == 0 && i + 1 < argc) {
            codepage = argv[++i];
        } else if (path.empty() && argv[i][0] != '-') {
            path = argv[i];
        } else {
            std::fprintf(stderr, "usage: kvrtool inspect FILE [--json] [--codepage CP]\n");
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: kvrtool inspect FILE [--json] [--codepage CP]\n");
        return 2;
    }
    ToolDocument doc = loadToolDocument(path, codepage);
    // With nothing opened there is nothing to print, so only the error and the collected messages
    // go to stderr.
    if (doc.result.failure == document::ReadFailure::CannotOpen) {
        std::fprintf(stderr, "kvrtool inspect: %s\n", doc.result.error.c_str());
        for (const std::string& m : doc.messages) std::fprintf(stderr, "%s\n", m.c_str());
        return 1;
    }
    // input points into doc, which lives until the function returns.
    document::inspect::InspectInput input;
    input.project = &doc.project;
    input.result = &doc.result;
    input.messages = doc.messages;
    input.codepage = codepage;
    input.container = doc.container;
    if (json) {
        // The JSON is indented by 2 spaces. Invalid UTF-8 in strings is replaced rather than
        // making dump throw.
        std::string text = document::inspect::projectToJson(input).dump(
            2, ' ', false, nlohmann::json::error_handler_t::replace);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    } else {
        std::string text = document::inspect::projectSummary(input);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    // A partial read is still printed in full, but the exit code is 1.
    return doc.result.failed ? 1 : 0;
}

}  // namespace kvr::app
