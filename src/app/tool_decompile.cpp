// kvrtool decompile FILE
//
// Turns stored script lines back into script text. FILE is a project document (every page's
// entry and leave scripts and every object's scripts, master page and master layer included)
// or a bare stored script block. Each block of a project is introduced by a header comment
// "*** <where>"; the lines between two headers compile to that block again. Lines that have no
// such text (an opcode no command uses, a quote inside a first argument ...) are listed on
// standard error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/archive_reader.h"
#include "document/document_reader.h"
#include "document/script_blocks.h"
#include "platform/message_box.h"
#include "script/decompiler.h"

namespace kvr::app {
namespace {

int printBlock(const std::string& where, const script::ScriptBlock& block, bool header) {
    if (header) std::printf("*** %s\r\n", where.c_str());
    int inexact = 0;
    for (size_t i = 0; i < block.lines.size(); ++i) {
        const script::ScriptLine& line = block.lines[i];
        std::printf("%s\r\n", script::decompileLine(line).c_str());
        if (!script::lineRoundTrips(line)) {
            ++inexact;
            std::fprintf(stderr,
                         "kvrtool decompile: %s, line %zu (opcode %d) has no exact source text\n",
                         where.c_str(), i + 1, line.opcode);
        }
    }
    return inexact;
}

int printPage(const document::Page& page) {
    int inexact = 0;
    const std::string name = "page \"" + page.pageName + "\"";
    if (!page.enterScript.empty())
        inexact += printBlock(name + " enterScript", page.enterScript, true);
    if (!page.leaveScript.empty())
        inexact += printBlock(name + " leaveScript", page.leaveScript, true);
    for (const document::ObjectRecord& object : page.objects) {
        const std::string prefix = name + " object \"" + object.name + "\" ";
        const std::pair<const char*, const script::ScriptBlock*> blocks[] = {
            {"scriptA", &object.scriptA}, {"script", &object.script},
            {"scriptC", &object.scriptC}, {"scriptD", &object.scriptD},
            {"scriptE", &object.scriptE}, {"scriptF", &object.scriptF},
        };
        for (const auto& [field, block] : blocks) {
            if (!block->empty()) inexact += printBlock(prefix + field, *block, true);
        }
    }
    return inexact;
}

}  // namespace

int runDecompile(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(
            stderr,
            "usage: kvrtool decompile FILE   (a project document or a stored script block)\n");
        return argc == 2 ? 0 : 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kvrtool decompile: cannot read '%s'\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());

    platform::RecordingMessageSink messages;
    document::ReadOptions options;
    options.messages = &messages;
    document::Project project;
    document::ReadResult result = document::ReadDocument(data, options, project);
    if (result.failure != document::ReadFailure::NotAProject) {
        if (result.failed)
            std::fprintf(stderr,
                         "kvrtool decompile: the document is damaged (%s); showing what was read\n",
                         result.error.c_str());
        int inexact = printPage(project.masterPage) + printPage(project.masterLayer);
        for (const document::Page& page : project.pages) inexact += printPage(page);
        return result.failed || inexact ? 1 : 0;
    }

    // Not a project: a bare stored block, which must account for every byte.
    script::ScriptBlock block;
    try {
        document::ArchiveReader reader(data);
        document::readScriptBlock(reader, block);
        if (reader.remaining() != 0) {
            std::fprintf(stderr,
                         "kvrtool decompile: '%s' is neither a project nor a script block\n",
                         argv[1]);
            return 1;
        }
    } catch (const document::ArchiveEnd&) {
        std::fprintf(stderr, "kvrtool decompile: '%s' is neither a project nor a script block\n",
                     argv[1]);
        return 1;
    }
    return printBlock("block", block, false) ? 1 : 0;
}

}  // namespace kvr::app
