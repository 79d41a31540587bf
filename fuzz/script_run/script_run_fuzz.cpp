// Compiles arbitrary text and runs it. Loops are capped by a line budget and by a message pump
// that stops endless loops; RunScript recurses into the same block to exercise the depth limit.
// Also checks that every compiled block decompiles to text that compiles to the same block, and
// that the run with compiled expressions shows the same messages, takes the same lines and leaves
// the same variables as a run that reads every expression text again and walks it.
// The evaluator's host keeps files in this process's scratch folder and has a fixed clock, random
// generator and system figures.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "script/command_table.h"
#include "script/compiler.h"
#include "script/decompiler.h"
#include "script/engine.h"
#include "support/fixed_host.h"

namespace {

using namespace kvr::script;

// Answers questions alternately Yes and No; keeps what it was shown when asked to.
class CountingSink : public kvr::platform::MessageSink {
public:
    kvr::platform::Answer show(const kvr::platform::MessageRequest& request) override {
        ++shown;
        if (keep) texts.push_back(request.text);
        if (request.buttons == kvr::platform::Buttons::YesNo)
            return (shown & 1) ? kvr::platform::Answer::Yes : kvr::platform::Answer::No;
        return kvr::platform::Answer::Ok;
    }
    uint64_t shown = 0;
    bool keep = false;
    std::vector<std::string> texts;
};

class CappedPump : public MessagePump {
public:
    bool dispatchPending() override { return ++calls < 64; }
    int calls = 0;
};

struct Host : RunnerHost {
    ScriptRunner* runner = nullptr;
    void exitPlayer() override { runner->stopAll(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);

    CountingSink sink;
    ScriptBlock block;
    compileScript(text, block, sink);

    ScriptBlock again;
    compileScript(decompileBlock(block), again, sink);
    if (!(again == block)) __builtin_trap();

    struct Outcome {
        std::vector<std::string> messages;
        std::vector<Variable> variables;
        uint64_t lines = 0;
    };
    auto runOnce = [&](const char* slot, bool compiled) {
        CountingSink messages;
        messages.keep = true;
        kvr::fuzz::FixedHost evalHost(slot);
        evalHost.reset();
        CappedPump pump;
        Host host;
        Engine engine(messages, pump, host, &evalHost);
        kvr::fuzz::fixClockAndRandom(engine.evaluator());
        engine.evaluator().setCacheEnabled(compiled);
        host.runner = &engine.runner();
        CommandExecutor& commands = engine.commands();
        commands.setHandler(CMD_RUN_SCRIPT,
                            [&](CommandContext& ctx) { ctx.runner.runCounted(block); });
        commands.setHandler(CMD_PAUSE,
                            [](CommandContext& ctx) { ctx.endRun = !ctx.runner.pumpMessages(); });
        commands.setHandler(findCommand("Exit")->code,
                            [](CommandContext& ctx) { ctx.runner.stopAll(); });
        engine.runner().setLineBudget(20000);
        engine.runner().run(block);
        return Outcome{std::move(messages.texts), engine.variables().records(),
                       engine.runner().linesTaken()};
    };
    const Outcome compiled = runOnce("a", true);
    const Outcome plain = runOnce("b", false);
    if (compiled.messages != plain.messages || compiled.lines != plain.lines ||
        compiled.variables.size() != plain.variables.size())
        __builtin_trap();
    for (size_t i = 0; i < plain.variables.size(); ++i) {
        const Variable& x = compiled.variables[i];
        const Variable& y = plain.variables[i];
        if (x.name != y.name || x.text != y.text ||
            std::memcmp(&x.number, &y.number, sizeof(double)) != 0)
            __builtin_trap();
    }
    return 0;
}
