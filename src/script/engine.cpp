/*
 * Runs script blocks through a runner bound to this engine's own evaluator and executor.
 */
#include "script/engine.h"

namespace kvr::script {

Engine::Engine(platform::MessageSink& messages, MessagePump& pump, RunnerHost& host,
               EvalHost* evalHost)
    : evaluator_(evalHost), runner_(evaluator_, messages, executor_, pump, host) {}

bool Engine::run(const ScriptBlock& block) {
    if (block.empty()) return false;
    return runner_.run(block);
}

}  // namespace kvr::script
