// A compiled block made ready for the runner: every line's kind and expressions read once, loop
// targets found once, so running a line does no text work.
//
// A prepared block keeps a copy of the lines it was made from; the runner's cache hands it out
// again only for a block whose lines are still exactly those, so an edited or replaced block is
// prepared afresh and a prepared block can never run lines other than the ones it was made from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/script_line.h"
#include "script/variables.h"

namespace kvr::script {

class Evaluator;
struct Program;

struct PreparedLine {
    int32_t opcode = 0;
    // Assignment text (assignment lines and For starts) or condition (If); null when the line
    // has no argument.
    std::shared_ptr<const Program> argument;
    // For: the limit, null when there is none or it is "infinity".
    std::shared_ptr<const Program> limit;
    bool hasLimit = false;  // For: a limit text was given
    bool infinite = false;  // For: the limit is "infinity"
    std::string loopName;   // For: the loop variable
    // For: how many lines further down the first Next of the loop variable is, 0 when none.
    size_t nextDistance = 0;
    mutable VariableBinding loopVariable;  // For: where the loop variable was found
};

struct PreparedBlock {
    std::vector<ScriptLine> source;  // the lines it was made from
    std::vector<PreparedLine> lines;
};

// Prepares `block`; the expressions are compiled by `evaluator`.
std::shared_ptr<const PreparedBlock> prepareBlock(const ScriptBlock& block,
                                                  const Evaluator& evaluator);

// Prepared blocks by the address of the block they were made from, each checked against the
// block's current lines before it is handed out. Bounded: when full it starts again (blocks
// still running keep their prepared form alive through the pointer they hold).
class PreparedBlocks {
public:
    static constexpr size_t kMaxBlocks = 1024;
    std::shared_ptr<const PreparedBlock> get(const ScriptBlock& block, const Evaluator& evaluator);
    void clear() { blocks_.clear(); }

private:
    std::unordered_map<const ScriptBlock*, std::shared_ptr<const PreparedBlock>> blocks_;
};

}  // namespace kvr::script
