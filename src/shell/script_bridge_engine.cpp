// The bridge to the script engine: the main evaluator with its variable store, the runner, and
// the event loop as the runner's message pump. Command handlers are registered by the parts of
// the player that own them (objects, pages, media); until then a command line does nothing.
#include "script/command_executor.h"
#include "script/eval_host.h"
#include "script/evaluator.h"
#include "script/message_pump.h"
#include "script/runner.h"
#include "shell/script_bridge.h"

namespace kvr::shell {

namespace {

class LoopPump : public script::MessagePump {
public:
    explicit LoopPump(platform::EventLoop& loop) : loop_(loop) {}
    bool dispatchPending() override {
        loop_.pump();
        return !loop_.quitting();
    }

private:
    platform::EventLoop& loop_;
};

class ShellEvalHost : public script::EvalHost {
public:
    explicit ShellEvalHost(platform::MessageSink& messages) : messages_(messages) {}
    platform::MessageSink* messageSink() override { return &messages_; }

private:
    platform::MessageSink& messages_;
};

// The runner keeps a reference to its host for its whole life; the page presentation that
// answers its requests comes and goes with the project.
class ForwardingRunnerHost : public script::RunnerHost {
public:
    void setTarget(script::RunnerHost* target) { target_ = target; }
    void invalidate(const script::ScreenRect& area, bool erase) override {
        if (target_) target_->invalidate(area, erase);
    }
    void invalidateWindow() override {
        if (target_) target_->invalidateWindow();
    }
    void exitPlayer() override {
        if (target_) target_->exitPlayer();
    }

private:
    script::RunnerHost* target_ = nullptr;
};

class EngineScripts : public ScriptBridge {
public:
    EngineScripts(platform::EventLoop& loop, platform::MessageSink& messages)
        : host_(messages),
          evaluator_(&host_),
          pump_(loop),
          runner_(evaluator_, messages, executor_, pump_, runnerHost_) {}

    void setText(const std::string& name, const std::string& text) override {
        evaluator_.variables().setText(name, text);
    }
    void setNumber(const std::string& name, double value) override {
        evaluator_.variables().setNumber(name, value);
    }
    std::string text(const std::string& name) override {
        return evaluator_.variables().getText(name).value_or(std::string());
    }
    bool run(const script::ScriptBlock& block) override {
        if (block.empty()) return false;
        return runner_.run(block);
    }
    void stopAll() override { runner_.stopAll(); }
    void pageEntered() override { runner_.pageEntered(); }
    bool needsDeferredStart(const script::ScriptBlock& block) override {
        return script::ScriptRunner::needsDeferredStart(block);
    }
    nlohmann::ordered_json variables() override {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const script::Variable& v : evaluator_.variables())
            out.push_back({{"name", v.name}, {"number", v.number}, {"text", v.text}});
        return out;
    }
    bool runsScripts() const override { return true; }
    EngineParts engine() override { return {&runner_, &evaluator_, &executor_}; }
    void setRunnerHost(script::RunnerHost* host) override { runnerHost_.setTarget(host); }

private:
    ShellEvalHost host_;
    script::Evaluator evaluator_;
    script::CommandExecutor executor_;
    LoopPump pump_;
    ForwardingRunnerHost runnerHost_;
    script::ScriptRunner runner_;
};

}  // namespace

std::unique_ptr<ScriptBridge> makeScriptBridge(platform::EventLoop& loop,
                                               platform::MessageSink& messages) {
    return std::make_unique<EngineScripts>(loop, messages);
}

}  // namespace kvr::shell
