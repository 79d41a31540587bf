// Registration of the object and page commands, and the commands that act on pages, timers and
// the flow of scripts: FirstPage, LastPage, NextPage, PrevPage, Page, PageTimer, ExitTimer,
// ScriptTimer, RunScript, Pause and Refresh.
#include "script/commands/object_page_commands.h"

#include <algorithm>

#include "base/ascii.h"
#include "presentation/presenter.h"
#include "script/command_executor.h"
#include "script/commands/command_arguments.h"
#include "script/commands/object_commands.h"
#include "script/evaluator.h"
#include "script/runner.h"

namespace kvr::script::commands {

using presentation::NavigationMode;
using presentation::Presenter;

namespace {

// These values equal the codes of the matching rows in kCommands, where the executor looks them up
// by code.
enum PageCommandCode : int32_t {
    CODE_FIRST_PAGE = 7, CODE_LAST_PAGE = 8, CODE_NEXT_PAGE = 9, CODE_PREV_PAGE = 10, CODE_PAGE = 11,
    CODE_EXIT_TIMER = 27, CODE_PAGE_TIMER = 28, CODE_RUN_SCRIPT = 35, CODE_SCRIPT_TIMER = 36,
    CODE_PAUSE = 86, CODE_REFRESH = 87,
};

uint32_t clampDelay(long long ms) {
    // Negative delays become 0, and delays past 0x7FFFFFFF are capped: −5 becomes 0, and
    // 5000000000 becomes 2147483647.
    return static_cast<uint32_t>(std::clamp<long long>(ms, 0, 0x7FFFFFFF));
}

// Mode 3 comes from PageTimer and mode 2 from ExitTimer. A blank delay leaves any timer as it is,
// and a delay below 1 cancels the page timer. Only mode 3 reads a target from the second argument;
// mode 2 passes an empty one.
void pageOrExitTimer(CommandContext& ctx, Presenter& presenter, int mode) {
    const std::string& delayText = ctx.line.object;
    if (ascii::trim(delayText, ascii::kLineBlanks).empty()) return;
    const long long delay = delayArgument(ctx.evaluator, resolveString(ctx.evaluator.variables(), delayText));
    if (delay < 1) {
        presenter.cancelPageTimer();
        return;
    }
    std::string target;
    if (mode == 3) target = resolveString(ctx.evaluator.variables(), ctx.line.argument);
    presenter.setPageTimer(mode, clampDelay(delay), target);
}

void scriptTimer(CommandContext& ctx, Presenter& presenter) {
    if (ctx.line.object.empty() || ctx.line.argument.empty()) return;
    long long delay = delayArgument(ctx.evaluator, resolveString(ctx.evaluator.variables(), ctx.line.argument));
    // Unlike the page timer, a delay below 1 still sets the timer, with 0.
    if (delay < 1) delay = 0;
    const std::string spec = resolveString(ctx.evaluator.variables(), ctx.line.object);
    int slot = 0;
    std::string name = spec;
    const size_t eq = spec.find('=');
    // "TimerB=Intro" gives slot 2 and the name "Intro". An unknown prefix gives slot 0 with the
    // text after '='. With no '=', or with '=' first, the whole text is the name, in slot 0.
    if (eq != std::string::npos && eq >= 1) {
        const std::string timer = ascii::lower(spec.substr(0, eq));
        slot = timer == "timera" ? 1 : timer == "timerb" ? 2 : timer == "timerc" ? 3 : 0;
        name = spec.substr(eq + 1);
    }
    presenter.setScriptTimer(slot, clampDelay(delay), name);
}

}  // namespace

void registerObjectPageCommands(CommandExecutor& executor, Presenter& presenter) {
    // Each navigation handler captures its mode and calls switchPage with −1, −1 and an empty
    // name.
    auto navigate = [&presenter](NavigationMode mode) {
        return [&presenter, mode](CommandContext&) {
            presenter.switchPage(-1, -1, static_cast<int>(mode), "");
        };
    };
    executor.setHandler(CODE_FIRST_PAGE, navigate(NavigationMode::First));
    executor.setHandler(CODE_LAST_PAGE, navigate(NavigationMode::Last));
    executor.setHandler(CODE_NEXT_PAGE, navigate(NavigationMode::Next));
    executor.setHandler(CODE_PREV_PAGE, navigate(NavigationMode::Previous));
    executor.setHandler(CODE_PAGE, [&presenter](CommandContext& ctx) {
        presenter.pageCommand(resolveString(ctx.evaluator.variables(), ctx.line.object));
    });
    executor.setHandler(CODE_PAGE_TIMER, [&presenter](CommandContext& ctx) { pageOrExitTimer(ctx, presenter, 3); });
    executor.setHandler(CODE_EXIT_TIMER, [&presenter](CommandContext& ctx) { pageOrExitTimer(ctx, presenter, 2); });
    executor.setHandler(CODE_SCRIPT_TIMER, [&presenter](CommandContext& ctx) { scriptTimer(ctx, presenter); });
    executor.setHandler(CODE_RUN_SCRIPT, [&presenter](CommandContext& ctx) {
        // ctx.object is the first argument, with a string variable already replaced; an object
        // that is not found does nothing.
        if (presentation::ObjectRecord* object = presenter.findTarget(ctx.object))
            presenter.runObjectScript(*object);
    });
    executor.setHandler(CODE_PAUSE, [&presenter](CommandContext& ctx) {
        // A blank argument does nothing. The number is truncated to whole milliseconds and
        // clamped, and a wait that returns false ends the run.
        if (ascii::trim(ctx.line.object, ascii::kLineBlanks).empty()) return;
        const double ms = numberArgument(ctx.evaluator, resolveString(ctx.evaluator.variables(), ctx.line.object));
        if (!presenter.wait(clampDelay(static_cast<long long>(ms)))) ctx.endRun = true;
    });
    executor.setHandler(CODE_REFRESH, [&presenter](CommandContext& ctx) {
        // The area this run changed, grown by one pixel on each side, is invalidated before a
        // zero-length wait lets it repaint.
        if (!ctx.dirty.empty()) presenter.invalidate(ctx.dirty.inflated(1));
        if (!presenter.wait(0)) ctx.endRun = true;
    });
    // setHandler replaces, so handlers registered here win for any code this function also set.
    registerObjectCommands(executor, presenter);
}

}  // namespace kvr::script::commands
