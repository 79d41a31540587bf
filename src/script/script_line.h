// Compiled script lines: what the compiler produces, what documents store and what the runner
// walks.
//
// Expressions are not compiled further: they stay as text in the line and are evaluated each
// time the line runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kvr::script {

// Statement forms that are not commands. Every other opcode is a command code.
enum ControlOpcode : int32_t {
    OP_ASSIGN = 99,
    OP_IF = 100,
    OP_END = 101,
    OP_FOR = 102,
    OP_NEXT = 103,
    OP_ELSE = 104,
    OP_COMMENT = 200,
};

inline bool isControlOpcode(int32_t opcode) {
    return (opcode >= OP_ASSIGN && opcode <= OP_ELSE) || opcode == OP_COMMENT;
}

struct ScriptLine {
    int32_t opcode = 0;
    std::string object;    // first quoted argument of a command
    std::string argument;  // second argument; whole line of an assignment/comment; If condition;
                           // For start assignment ("i=1"); Next variable name
    std::string limit;     // For limit expression (text after "To")
    std::string spare;     // reserved, kept as read
    int32_t spareInt = 0;  // reserved, kept as read
    int32_t argForm = 0;   // argument form of the command (0, 1 or 2); 0 for control lines
    std::array<uint8_t, 8> spareReal{};  // reserved, kept as read
    std::string errorText;               // message of the last failed compile; never stored

    bool operator==(const ScriptLine&) const = default;
};

// An ordered list of lines. Loading or compiling into a block replaces what it held.
struct ScriptBlock {
    std::vector<ScriptLine> lines;

    bool empty() const { return lines.empty(); }
    size_t size() const { return lines.size(); }
    void append(ScriptLine line) { lines.push_back(std::move(line)); }
    void clear() { lines.clear(); }
    bool operator==(const ScriptBlock&) const = default;
};

}  // namespace kvr::script
