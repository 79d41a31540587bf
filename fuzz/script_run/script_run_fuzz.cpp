// Compiles arbitrary text and runs it. Loops are capped by a line budget and by a message pump
// that stops endless loops; RunScript recurses into the same block to exercise the depth limit.
// Also checks that every compiled block decompiles to text that compiles to the same block.
// The evaluator's host keeps files in this process's scratch folder and has a fixed clock, random
// generator and system figures.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/message_box.h"
#include "script/command_table.h"
#include "script/compiler.h"
#include "script/decompiler.h"
#include "script/engine.h"
#include "support/fixed_host.h"

namespace {

using namespace kvr::script;

// Answers questions alternately Yes and No; keeps nothing.
class CountingSink : public kvr::platform::MessageSink {
public:
    kvr::platform::Answer show(const kvr::platform::MessageRequest& request) override {
        ++shown;
        if (request.buttons == kvr::platform::Buttons::YesNo)
            return (shown & 1) ? kvr::platform::Answer::Yes : kvr::platform::Answer::No;
        return kvr::platform::Answer::Ok;
    }
    uint64_t shown = 0;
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

    kvr::fuzz::FixedHost evalHost("a");
    evalHost.reset();
    CappedPump pump;
    Host host;
    Engine engine(sink, pump, host, &evalHost);
    kvr::fuzz::fixClockAndRandom(engine.evaluator());
    host.runner = &engine.runner();
    CommandExecutor& commands = engine.commands();
    commands.setHandler(CMD_RUN_SCRIPT, [&](CommandContext& ctx) { ctx.runner.runCounted(block); });
    commands.setHandler(CMD_PAUSE,
                        [](CommandContext& ctx) { ctx.endRun = !ctx.runner.pumpMessages(); });
    commands.setHandler(findCommand("Exit")->code,
                        [](CommandContext& ctx) { ctx.runner.stopAll(); });
    engine.runner().setLineBudget(20000);
    engine.runner().run(block);
    return 0;
}
