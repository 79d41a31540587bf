// The script engine of one project: the main evaluator with its variable store, the command
// executor and the runner, built together and torn down together.
//
// The player, `kvrtool script`, the tests and the fuzz targets all run scripts through an
// Engine; what differs between them is only what they lend it: where message boxes go, how the
// message queue is pumped while a script waits, and who answers the runner's repaint and exit
// requests. Command handlers are registered on `commands()` by whoever owns the objects the
// commands act on.
#pragma once

#include "script/command_executor.h"
#include "script/evaluator.h"
#include "script/message_pump.h"
#include "script/runner.h"

namespace kvr::platform {
class MessageSink;
}

namespace kvr::script {

class Engine {
public:
    // `evalHost` may be null (no surroundings: environment and file functions yield 0 or empty
    // text); it can be set later with `evaluator().setHost()` once the objects it reads exist.
    // The sink, pump and host must outlive the engine.
    Engine(platform::MessageSink& messages, MessagePump& pump, RunnerHost& host,
           EvalHost* evalHost = nullptr);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Evaluator& evaluator() { return evaluator_; }
    VariableStore& variables() { return evaluator_.variables(); }
    CommandExecutor& commands() { return executor_; }
    ScriptRunner& runner() { return runner_; }

    // Runs a block to its end (nested runs allowed); an empty block does not run. The result is
    // the runner's: false when the run did not start, returned early or was aborted.
    bool run(const ScriptBlock& block);

private:
    Evaluator evaluator_;
    CommandExecutor executor_;
    ScriptRunner runner_;
};

}  // namespace kvr::script
