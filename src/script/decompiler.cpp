#include "script/decompiler.h"

#include "platform/message_box.h"
#include "script/command_table.h"
#include "script/compiler.h"

namespace kvr::script {

std::string decompileLine(const ScriptLine& line) {
    switch (line.opcode) {
    case OP_COMMENT: {
        std::string_view text = trimBlanks(line.argument);
        // Comments are stored with their '*', so they come back unchanged; any other comment text
        // gets a '*' so it recompiles as a comment.
        if (!text.empty() && text.front() == '*') return line.argument;
        return "*" + line.argument;
    }
    case OP_ASSIGN: return line.argument;
    case OP_IF: return "If (" + line.argument + ") Then";
    case OP_ELSE: return "Else";
    case OP_END: return "End";
    case OP_FOR: return "For " + line.argument + " To " + line.limit;
    case OP_NEXT: return "Next " + line.argument;
    default: break;
    }
    const CommandEntry* entry = findCommandByCode(line.opcode);
    // An opcode with no table entry becomes a comment line, which recompiles as OP_COMMENT, so
    // lineRoundTrips returns false for it.
    if (!entry) return "* opcode " + std::to_string(line.opcode) + " has no command";
    std::string text = entry->name;
    switch (entry->argForm) {
    case ARGS_NONE: text += "()"; break;
    case ARGS_ONE: text += "(\"" + line.object + "\")"; break;
    default: text += "(\"" + line.object + "\",\"" + line.argument + "\")"; break;
    }
    return text;
}

std::string decompileBlock(const ScriptBlock& block) {
    std::string text;
    for (const ScriptLine& line : block.lines) {
        if (!text.empty()) text += "\r\n";
        text += decompileLine(line);
    }
    return text;
}

bool lineRoundTrips(const ScriptLine& line) {
    platform::RecordingMessageSink quiet;
    ScriptBlock block;
    compileScript(decompileLine(line), block, quiet);
    // Text that splits into several lines, such as a field holding a line break, gives more than
    // one line and fails here.
    if (block.size() != 1) return false;
    ScriptLine again = block.lines[0];
    // Only what the compiler produces takes part: reserved fields and the error text do not.
    again.spare = line.spare;
    again.spareInt = line.spareInt;
    again.spareReal = line.spareReal;
    again.errorText = line.errorText;
    return again == line;
}

}  // namespace kvr::script
