// Runs command lines: one handler per command code.
//
// The runner hands every executed command line to the executor. Handlers are registered by the
// files under commands/, one per command group; a code without a handler does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "script/screen_rect.h"
#include "script/script_line.h"

namespace kvr::script {

class Evaluator;
class ScriptRunner;

// What a handler gets for one command line.
struct CommandContext {
    ScriptRunner& runner;
    Evaluator& evaluator;
    const ScriptLine& line;
    // The first argument with a string variable replaced by its text (the target object's name
    // for most commands).
    std::string object;
    // Union of the window areas this run changed; repainted when the run ends.
    ScreenRect& dirty;
    // Set by a command that ends the run at once (a wait cut short by a page change or by
    // stopping): the run returns false.
    bool endRun = false;
};

using CommandHandler = std::function<void(CommandContext&)>;

class CommandExecutor {
public:
    // Codes run from 0 to 241.
    static constexpr int32_t kCodeLimit = 242;

    CommandExecutor() : handlers_(kCodeLimit) {}

    // Replaces the handler of `code`; an empty handler removes it. Codes out of range are ignored.
    void setHandler(int32_t code, CommandHandler handler) {
        if (code >= 0 && code < kCodeLimit) handlers_[code] = std::move(handler);
    }
    bool hasHandler(int32_t code) const {
        return code >= 0 && code < kCodeLimit && static_cast<bool>(handlers_[code]);
    }
    // Runs the handler of the line's code; false when there is none (nothing happened).
    bool execute(CommandContext& context) const {
        int32_t code = context.line.opcode;
        if (!hasHandler(code)) return false;
        handlers_[code](context);
        return true;
    }

private:
    std::vector<CommandHandler> handlers_;
};

}  // namespace kvr::script
