/*
 * Runs prepared script lines. Each run keeps its own If/Else/End stack, while the abort, break,
 * page-change and nesting flags live in the runner and are shared by every nested run. run() takes
 * the block's prepared form from the cache and hands it to runLines. runLines evaluates lines,
 * hands commands to the executor and calls runLoop for For lines, which calls runLines again for
 * each pass, so loop bodies are nested runs.
 */
#include "script/runner.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/message_box.h"
#include "script/command_table.h"
#include "script/compiler.h"
#include "script/evaluator.h"
#include "script/number_text.h"

namespace kvr::script {
namespace {

// Keeps the count of open runs; when the outermost one ends, a Break nobody consumed is
// dropped and the running flag cleared, so neither leaks into the next event's script.
struct OpenRun {
    // References into the runner's members, so the destructor updates them on every return path of
    // runLines.
    int& open;
    bool& breakRequest;
    bool& running;
    OpenRun(int& o, bool& b, bool& r) : open(o), breakRequest(b), running(r) { ++open; }
    ~OpenRun() {
        if (--open == 0) {
            breakRequest = false;
            running = false;
        }
    }
};

}  // namespace

ScriptRunner::ScriptRunner(Evaluator& evaluator, platform::MessageSink& messages,
                           CommandExecutor& executor, MessagePump& pump, RunnerHost& host)
    : evaluator_(evaluator), messages_(messages), executor_(executor), pump_(pump), host_(host) {}

void ScriptRunner::showError(const std::string& text) {
    messages_.show(
        platform::MessageRequest{text, {}, platform::Buttons::Ok, platform::Icon::None, false});
}

bool ScriptRunner::ask(const std::string& text) {
    platform::Answer answer = messages_.show(
        platform::MessageRequest{text, {}, platform::Buttons::YesNo, platform::Icon::None, false});
    // Any answer other than No counts as yes.
    return answer != platform::Answer::No;
}

bool ScriptRunner::run(const ScriptBlock& block) {
    // The prepared form is held for the whole run: a nested run may drop it from the cache.
    const std::shared_ptr<const PreparedBlock> prepared = prepared_.get(block, evaluator_);
    return runLines(std::span<const PreparedLine>(prepared->lines), prepared->source.data());
}

// The depth is raised before the check, so the outermost call runs at depth 1 and the 50th nested
// call is refused. It is lowered on both paths.
bool ScriptRunner::runCounted(const ScriptBlock& block) {
    ++scriptDepth_;
    bool result = false;
    if (scriptDepth_ >= kMaxScriptDepth)
        showError("Recursion in Script reached 50 levels.");
    else
        result = run(block);
    --scriptDepth_;
    return result;
}

// abort_ ends open runs and refuses new ones, pageChanged_ makes a pump in progress report a stop,
// and clearing hasCurrentBlock_ makes runs that go on skip their remaining lines.
void ScriptRunner::stopAll() {
    pageChanged_ = true;
    hasCurrentBlock_ = false;
    abort_ = true;
}

bool ScriptRunner::pumpMessages() {
    // Cleared first, so only a page change made by the handlers dispatched now stops the run.
    pageChanged_ = false;
    if (!pump_.dispatchPending()) return false;
    return !pageChanged_;
}

bool ScriptRunner::needsDeferredStart(const ScriptBlock& block) {
    for (const ScriptLine& line : block.lines) {
        if (line.opcode == CMD_VIDEO_PLAY || line.opcode == CMD_MOVE_TO ||
            line.opcode == CMD_REFRESH)
            return true;
    }
    return false;
}

bool ScriptRunner::runLines(std::span<const PreparedLine> lines, const ScriptLine* source) {
    if (!host_.windowExists() || abort_) return false;
    hasCurrentBlock_ = true;
    if (lines.empty()) return false;
    // Reset only when the outermost run starts, so the nesting error is shown once per outer run.
    if (openRuns_ == 0) nestingReported_ = false;
    if (openRuns_ >= kMaxRunNesting) {
        if (!nestingReported_) {
            nestingReported_ = true;
            showError("Script Error: scripts and loops are nested too deeply.");
        }
        return false;
    }
    OpenRun open(openRuns_, breakRequest_, running_);
    running_ = true;

    bool executing = true;
    // stack[d] is whether the branch open at If level d executes; level 0 is the block itself.
    std::array<bool, kMaxIfDepth + 1> stack{};
    stack[0] = true;
    int depth = 0;
    ScreenRect dirty;

    size_t position = 0;
    while (position < lines.size()) {
        if (abort_) {
            running_ = false;
            return false;
        }
        // Returns true with the flag still set, so each run up to the enclosing loop stops too;
        // runLoop consumes it.
        if (breakRequest_) return true;
        const PreparedLine& line = lines[position++];
        // stopAll sets abort_, so the next pass of this loop returns false.
        if (lineBudget_ != 0 && ++linesTaken_ > lineBudget_) {
            stopAll();
            continue;
        }
        if (!hasCurrentBlock_) continue;  // stopped meanwhile: the block may be gone

        if (!executing) {
            switch (line.opcode) {
            case OP_IF:
                // An If inside a skipped branch opens a level marked false, so its End returns to
                // skipping.
                if (depth < kMaxIfDepth)
                    stack[++depth] = false;
                else
                    showError("If .. Then reached 50 levels.");
                break;
            case OP_ELSE:
                // At the top level there is no enclosing branch to return to: stay skipping.
                if (depth > 0 && stack[depth - 1]) {
                    stack[depth] = true;
                    executing = true;
                }
                break;
            case OP_END:
                if (depth > 0) executing = stack[--depth];
                break;
            default: break;
            }
            continue;
        }

        switch (line.opcode) {
        case OP_ASSIGN:
            if (line.argument) {
                evaluator_.run(*line.argument);
                if (evaluator_.hasError()) showError(evaluator_.errorReport());
            }
            break;
        case OP_IF: {
            if (!line.argument) break;
            double value = evaluator_.run(*line.argument);
            if (evaluator_.hasError()) showError(evaluator_.errorReport());
            if (depth < kMaxIfDepth) {
                // The value is used even when evaluation reported an error. At the level limit no
                // level opens and execution goes on.
                stack[++depth] = value != 0;
                executing = stack[depth];
            } else {
                showError("If .. Then reached 50 levels.");
            }
            break;
        }
        case OP_ELSE:
            // The taken branch ends at Else: the level is marked false and skipped to its End.
            stack[depth] = false;
            executing = false;
            break;
        case OP_END:
            if (depth > 0) executing = stack[--depth];
            break;
        case OP_FOR:
            if (!runLoop(lines, source, position)) {
                running_ = false;
                return false;
            }
            break;
        case OP_NEXT: {
            // A Next reached while executing was not consumed by a loop, because runLoop jumps
            // past its own Next. A Next without a name passes silently.
            const std::string& argument = source[position - 1].argument;
            if (!argument.empty()) showError("Script Error: Unused next\nnext " + argument);
            break;
        }
        case OP_COMMENT: break;
        case CMD_RETURN:
            // Returning false also ends every loop around this run.
            if (!dirty.empty()) host_.invalidate(dirty, true);
            running_ = false;
            return false;
        case CMD_BREAK: breakRequest_ = true; break;
        default: {
            // Opcodes without a handler are ignored. Commands add the areas they change to dirty
            // and can end the run through context.endRun.
            if (!executor_.hasHandler(line.opcode)) break;
            const ScriptLine& command = source[position - 1];
            CommandContext context{*this, evaluator_, command,
                                   evaluator_.variables().textArgument(command.object), dirty};
            executor_.execute(context);
            if (context.endRun) {
                running_ = false;
                return false;
            }
            break;
        }
        }
    }

    if (!dirty.empty()) host_.invalidate(dirty.inflated(1), true);
    running_ = false;
    return true;
}

bool ScriptRunner::runLoop(std::span<const PreparedLine> lines, const ScriptLine* source,
                           size_t& position) {
    const PreparedLine& line = lines[position - 1];
    if (!line.argument || !line.hasLimit) return true;

    // The start is read once; the limit is read again after each pass, so the body can move it.
    int32_t start = truncateToInt(evaluator_.run(*line.argument));
    const std::string& name = line.loopName;
    const bool infinite = line.infinite;
    int32_t limit = infinite ? 0 : truncateToInt(evaluator_.run(*line.limit));

    // The body runs up to the Next of this loop's variable; a nested loop over another variable
    // travels inside it and is handled when the body runs. The Next belongs to this run only
    // when it lies within its lines.
    size_t bodyBegin = position;
    if (position < lines.size() && abort_) return false;
    const size_t next = position - 1 + line.nextDistance;
    // When Next is missing or lies past this span, position moves to the end, so the calling run
    // stops after this line. Answering No closes the player.
    if (line.nextDistance == 0 || next >= lines.size()) {
        position = std::max(position, lines.size());
        if (!ask("Script Error: Cannot find 'next' for identifier '" + name +
                 "'\nDo you want to continue?"))
            host_.exitPlayer();
        return true;  // the rest of the block went into the missing body: the run ends
    }
    position = next + 1;
    std::span<const PreparedLine> body = lines.subspan(bodyBegin, position - 1 - bodyBegin);
    const ScriptLine* bodySource = source + bodyBegin;

    if (infinite) {
        // Repaints and pumps after each pass; only Break, abort, a quit message or a page change
        // ends it.
        for (;;) {
            if (abort_) return false;
            if (!runLines(body, bodySource)) return false;
            if (breakRequest_) {  // Break leaves an endless loop too
                breakRequest_ = false;
                return true;
            }
            host_.invalidateWindow();
            if (!pumpMessages()) return false;
            if (abort_) return false;
        }
    }

    // The direction is fixed by the first limit, and the body runs at least once: For i=1 To 0
    // runs with i=1 and i=0. k is 64-bit, so stepping past INT32_MAX cannot overflow.
    bool down = start > limit;
    int64_t k = start;
    VariableStore& variables = evaluator_.variables();
    do {
        variables.setNumberBound(line.loopVariable, name, static_cast<double>(k));
        if (abort_) return false;
        if (!runLines(body, bodySource)) return false;
        if (breakRequest_) {
            breakRequest_ = false;
            // With k at the limit, the step below carries it past, ending the loop unless the
            // re-read limit moved.
            k = limit;
        }
        if (abort_) return false;
        limit = truncateToInt(evaluator_.run(*line.limit));
        k += down ? -1 : 1;
    } while (down ? k >= limit : k <= limit);
    return true;
}

}  // namespace kvr::script
