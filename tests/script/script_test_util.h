// A small script engine for tests: compile text, run it, look at variables and messages.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "script/command_executor.h"
#include "script/compiler.h"
#include "script/evaluator.h"
#include "script/message_pump.h"
#include "script/runner.h"

namespace kvr::script::test {

struct RecordingHost : RunnerHost {
    std::vector<ScreenRect> invalidated;
    int windowInvalidations = 0;
    int exits = 0;
    bool window = true;
    bool windowExists() override { return window; }
    void invalidate(const ScreenRect& area, bool) override { invalidated.push_back(area); }
    void invalidateWindow() override { ++windowInvalidations; }
    void exitPlayer() override { ++exits; }
};

// A pump that reports stop after `limit` calls (0: never) and can run something each call.
struct CountingPump : MessagePump {
    int calls = 0;
    int limit = 0;
    std::function<void()> onPump;
    bool dispatchPending() override {
        ++calls;
        if (onPump) onPump();
        return limit == 0 || calls < limit;
    }
};

struct Engine {
    platform::RecordingMessageSink sink;
    Evaluator evaluator{nullptr};
    CommandExecutor executor;
    CountingPump pump;
    RecordingHost host;
    ScriptRunner runner{evaluator, sink, executor, pump, host};

    // Compiles (messages recorded) and runs; returns the run's result.
    bool run(const std::string& text) {
        ScriptBlock block;
        compiled = compileScript(text, block, sink);
        blocks.push_back(std::move(block));
        return runner.run(blocks.back());
    }
    double num(const std::string& name) const {
        auto v = evaluator.variables().getNumber(name);
        return v ? *v : -12345;
    }
    bool has(const std::string& name) const { return evaluator.variables().find(name) != nullptr; }
    std::string text(const std::string& name) const {
        auto v = evaluator.variables().getText(name);
        return v ? *v : "<none>";
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& e : sink.entries()) out.push_back(e.request.text);
        return out;
    }

    bool compiled = false;
    std::deque<ScriptBlock> blocks;  // kept alive: runs refer to them
};

}  // namespace kvr::script::test
