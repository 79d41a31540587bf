#include "script/prepared_block.h"

#include "script/compiler.h"
#include "script/evaluator.h"

namespace kvr::script {

namespace {

bool isInfinity(const std::string& limit) {
    return limit == "infinity" || limit == "INFINITY" || limit == "Infinity";
}

// The loop variable of a For start such as "i=1": the text before the first "=", trimmed, when
// the "=" is not the first character; otherwise no name.
std::string loopVariable(const std::string& start) {
    size_t equals = start.find('=');
    if (equals == std::string::npos || equals == 0) return {};
    return std::string(trimBlanks(std::string_view(start).substr(0, equals)));
}

}  // namespace

std::shared_ptr<const PreparedBlock> prepareBlock(const ScriptBlock& block,
                                                  const Evaluator& evaluator) {
    auto prepared = std::make_shared<PreparedBlock>();
    prepared->source = block.lines;
    const std::vector<ScriptLine>& source = prepared->source;
    std::vector<PreparedLine>& lines = prepared->lines;
    lines.resize(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        const ScriptLine& line = source[i];
        PreparedLine& p = lines[i];
        p.opcode = line.opcode;
        switch (line.opcode) {
        case OP_ASSIGN:
            if (!line.argument.empty()) p.argument = evaluator.prepare(line.argument, false);
            break;
        case OP_IF:
            if (!line.argument.empty()) p.argument = evaluator.prepare(line.argument, true);
            break;
        case OP_FOR:
            if (line.argument.empty() || line.limit.empty()) break;
            p.argument = evaluator.prepare(line.argument, false);
            p.hasLimit = true;
            p.infinite = isInfinity(line.limit);
            if (!p.infinite) p.limit = evaluator.prepare(line.limit, false);
            p.loopName = loopVariable(line.argument);
            break;
        default: break;
        }
    }
    // Each loop's Next: the first Next line below it naming its variable (found going up the
    // block with the nearest Next of every name at hand, so long blocks stay linear).
    std::unordered_map<std::string, size_t> nearestNext;
    for (size_t i = source.size(); i-- > 0;) {
        const ScriptLine& line = source[i];
        if (line.opcode == OP_NEXT) {
            nearestNext[std::string(trimBlanks(line.argument))] = i;
        } else if (line.opcode == OP_FOR && lines[i].hasLimit) {
            auto it = nearestNext.find(lines[i].loopName);
            if (it != nearestNext.end()) lines[i].nextDistance = it->second - i;
        }
    }
    return prepared;
}

std::shared_ptr<const PreparedBlock> PreparedBlocks::get(const ScriptBlock& block,
                                                         const Evaluator& evaluator) {
    auto it = blocks_.find(&block);
    if (it != blocks_.end() && it->second->source == block.lines) return it->second;
    if (it == blocks_.end() && blocks_.size() >= kMaxBlocks) blocks_.clear();
    auto prepared = prepareBlock(block, evaluator);
    blocks_[&block] = prepared;
    return prepared;
}

}  // namespace kvr::script
