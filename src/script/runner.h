// The script runner: executes compiled blocks line by line on the player's window thread.
//
// It keeps the If/Else/End state of each run, runs counted loops, evaluates assignments and
// conditions with the main evaluator and hands command lines to the command executor. Runs nest
// (loop bodies, RunScript, script timers, handlers dispatched while a command waits); the flags
// below are shared by all runs on the stack.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "script/command_executor.h"
#include "script/message_pump.h"
#include "script/prepared_block.h"
#include "script/screen_rect.h"
#include "script/script_line.h"

namespace kvr::platform {
class MessageSink;
}

namespace kvr::script {

class Evaluator;

// What the runner needs from the main window.
class RunnerHost {
public:
    virtual ~RunnerHost() = default;
    // False once the main window is gone: no run starts then.
    virtual bool windowExists() { return true; }
    // Repaint an area later (erasing its background first when asked).
    virtual void invalidate(const ScreenRect& area, bool eraseBackground) {
        (void)area;
        (void)eraseBackground;
    }
    // Repaint the whole client area later.
    virtual void invalidateWindow() {}
    // Close the player, as the Exit command does.
    virtual void exitPlayer() {}
};

class ScriptRunner {
public:
    // Conditional levels a run may open.
    static constexpr int kMaxIfDepth = 50;
    // Runs started by RunScript, script timers and "script:" links that may be open at once.
    static constexpr int kMaxScriptDepth = 50;
    // Runs of any kind (loop bodies included) open at once; a deeper run does not start, which
    // ends the loops around it. Keeps pathological nesting off the machine stack's limits.
    static constexpr int kMaxRunNesting = 1000;

    ScriptRunner(Evaluator& evaluator, platform::MessageSink& messages, CommandExecutor& executor,
                 MessagePump& pump, RunnerHost& host);

    // Executes a block. True when it ran to its end or was ended by Break; false when it did not
    // start, was ended by Return or was aborted. The caller keeps the block alive meanwhile.
    bool run(const ScriptBlock& block);
    // run() for RunScript, script timers and "script:" links: counts the script depth and shows
    // "Recursion in Script reached 50 levels." instead of running at the limit.
    bool runCounted(const ScriptBlock& block);

    // Ends every run at its next line and refuses new ones until a page is entered.
    void stopAll();
    // A page was entered: runs may start again.
    void pageEntered() { abort_ = false; }
    // A page change happened: a waiting command or an infinite loop stops at its next pump.
    void setPageChanged() { pageChanged_ = true; }
    // Hands the message queue to the event loop; false when the run should stop (quit message,
    // or a page change while dispatching).
    bool pumpMessages();

    // Whether a page's entry script must wait until the window is visible (it plays video,
    // glides an object or repaints), instead of running at once.
    static bool needsDeferredStart(const ScriptBlock& block);

    bool running() const { return running_; }
    // Whether any run is open on the stack (nested runs, loop bodies and waits included).
    bool inRun() const { return openRuns_ > 0; }
    bool aborted() const { return abort_; }
    bool pageChanged() const { return pageChanged_; }
    bool breakRequested() const { return breakRequest_; }
    void requestBreak() { breakRequest_ = true; }
    int scriptDepth() const { return scriptDepth_; }
    bool hasCurrentBlock() const { return hasCurrentBlock_; }

    Evaluator& evaluator() { return evaluator_; }
    platform::MessageSink& messages() { return messages_; }
    RunnerHost& host() { return host_; }

    // For harnesses: after this many lines (0: no limit) every run is stopped as by stopAll().
    void setLineBudget(uint64_t lines) {
        lineBudget_ = lines;
        linesTaken_ = 0;
    }
    uint64_t linesTaken() const { return linesTaken_; }

private:
    // Runs prepared lines; `source` holds the block's lines they were made from, in step.
    bool runLines(std::span<const PreparedLine> lines, const ScriptLine* source);
    // Runs a counted loop whose For line is lines[position - 1] and whose body follows at
    // `position`; advances `position` past its Next. False when the enclosing run must end.
    bool runLoop(std::span<const PreparedLine> lines, const ScriptLine* source, size_t& position);
    void showError(const std::string& text);
    bool ask(const std::string& text);

    Evaluator& evaluator_;
    platform::MessageSink& messages_;
    CommandExecutor& executor_;
    MessagePump& pump_;
    RunnerHost& host_;
    PreparedBlocks prepared_;

    bool hasCurrentBlock_ = false;  // the most recent run's block; cleared by stopAll()
    bool running_ = false;
    bool breakRequest_ = false;
    bool abort_ = false;
    bool pageChanged_ = false;
    int scriptDepth_ = 0;
    int openRuns_ = 0;
    bool nestingReported_ = false;
    uint64_t lineBudget_ = 0;
    uint64_t linesTaken_ = 0;
};

}  // namespace kvr::script
