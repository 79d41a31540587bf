// What the main window needs from the script engine: the variable store, running a block,
// stopping every run. The engine-backed bridge is built when the script library is part of the
// build; without it the player still keeps variables (the command line, "CBK_Error") but runs
// no scripts, and says so once.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/event_loop.h"
#include "platform/message_box.h"
#include "script/script_line.h"

namespace kvr::script {
class CommandExecutor;
class Evaluator;
class RunnerHost;
class ScriptRunner;
}  // namespace kvr::script

namespace kvr::shell {

class ScriptBridge {
public:
    // The engine's pieces, for the page presentation that registers commands and an
    // environment on them. All null when the engine is not part of the build.
    struct EngineParts {
        script::ScriptRunner* runner = nullptr;
        script::Evaluator* evaluator = nullptr;
        script::CommandExecutor* executor = nullptr;
    };

    virtual ~ScriptBridge() = default;
    virtual EngineParts engine() { return {}; }
    // Where the runner's repaint and exit requests go (null: nowhere).
    virtual void setRunnerHost(script::RunnerHost* host) { (void)host; }
    virtual void setText(const std::string& name, const std::string& text) = 0;
    virtual void setNumber(const std::string& name, double value) = 0;
    virtual std::string text(const std::string& name) = 0;
    // Runs a block to its end (nested runs allowed). False when it did not run.
    virtual bool run(const script::ScriptBlock& block) = 0;
    virtual void stopAll() = 0;
    virtual void pageEntered() = 0;
    // Whether a page's entry script waits until the window is visible.
    virtual bool needsDeferredStart(const script::ScriptBlock& block) = 0;
    // The store in its order: [{"name","number","text"}, ...].
    virtual nlohmann::ordered_json variables() = 0;
    // Whether scripts really run (false: the engine is not part of this build).
    virtual bool runsScripts() const = 0;
};

// The script engine's bridge when it is built in, otherwise the variables-only store.
std::unique_ptr<ScriptBridge> makeScriptBridge(platform::EventLoop& loop,
                                               platform::MessageSink& messages);

}  // namespace kvr::shell
