// Commands that act on pages, timers and the flow of scripts: FirstPage, LastPage, NextPage,
// PrevPage, Page, PageTimer, ExitTimer, ScriptTimer, RunScript, Pause and Refresh.

#include <algorithm>

#include "base/ascii.h"
#include "presentation/commands/command_arguments.h"
#include "presentation/commands/command_binding.h"
#include "presentation/presenter.h"
#include "script/command_executor.h"
#include "script/evaluator.h"
#include "script/runner.h"

namespace kvr::presentation::commands {

using script::CommandContext;

namespace {

// Limits a millisecond delay to 0..0x7FFFFFFF, so it fits both uint32_t and a signed 32-bit value;
// negative input gives 0.
uint32_t clampDelay(long long ms) {
    return static_cast<uint32_t>(std::clamp<long long>(ms, 0, 0x7FFFFFFF));
}

// Shared by PageTimer (mode 3) and ExitTimer (mode 2), with the delay in the object field. Blank
// delay text leaves the timer as it is, and a delay below 1 cancels the page timer. Only mode 3
// passes the resolved argument as the target; mode 2 passes an empty one.
void pageOrExitTimer(CommandContext& ctx, Presenter& presenter, int mode) {
    const std::string& delayText = ctx.line.object;
    if (ascii::trim(delayText, ascii::kLineBlanks).empty()) return;
    const long long delay =
        delayArgument(ctx.evaluator, resolveString(ctx.evaluator.variables(), delayText));
    if (delay < 1) {
        presenter.cancelPageTimer();
        return;
    }
    std::string target;
    if (mode == 3) target = resolveString(ctx.evaluator.variables(), ctx.line.argument);
    presenter.setPageTimer(mode, clampDelay(delay), target);
}

// Reads "TimerA=name", "TimerB=name" or "TimerC=name" from the object field, case-insensitively,
// giving slots 1 to 3. Other text before '=' gives slot 0, and text with no '=' or with '=' first
// is used whole as the name in slot 0. Delays below 1 become 0.
void scriptTimer(CommandContext& ctx, Presenter& presenter) {
    if (ctx.line.object.empty() || ctx.line.argument.empty()) return;
    long long delay =
        delayArgument(ctx.evaluator, resolveString(ctx.evaluator.variables(), ctx.line.argument));
    if (delay < 1) delay = 0;
    const std::string spec = resolveString(ctx.evaluator.variables(), ctx.line.object);
    int slot = 0;
    std::string name = spec;
    const size_t eq = spec.find('=');
    if (eq != std::string::npos && eq >= 1) {
        const std::string timer = ascii::lower(spec.substr(0, eq));
        slot = timer == "timera" ? 1 : timer == "timerb" ? 2 : timer == "timerc" ? 3 : 0;
        name = spec.substr(eq + 1);
    }
    presenter.setScriptTimer(slot, clampDelay(delay), name);
}

void navigate(Presenter& presenter, NavigationMode mode) {
    // Each navigation command passes -1 for both page numbers, its mode as an int and an empty
    // page name.
    presenter.switchPage(-1, -1, static_cast<int>(mode), "");
}

void firstPage(CommandContext&, Presenter& presenter) {
    navigate(presenter, NavigationMode::First);
}
void lastPage(CommandContext&, Presenter& presenter) { navigate(presenter, NavigationMode::Last); }
void nextPage(CommandContext&, Presenter& presenter) { navigate(presenter, NavigationMode::Next); }
void prevPage(CommandContext&, Presenter& presenter) {
    navigate(presenter, NavigationMode::Previous);
}

void page(CommandContext& ctx, Presenter& presenter) {
    // The resolved object text goes to the presenter as it stands, with no parsing here.
    presenter.pageCommand(resolveString(ctx.evaluator.variables(), ctx.line.object));
}

void pageTimer(CommandContext& ctx, Presenter& presenter) { pageOrExitTimer(ctx, presenter, 3); }
void exitTimer(CommandContext& ctx, Presenter& presenter) { pageOrExitTimer(ctx, presenter, 2); }

void runScript(CommandContext& ctx, Presenter& presenter) {
    if (ObjectRecord* object = presenter.findTarget(ctx.object)) presenter.runObjectScript(*object);
}

void pause(CommandContext& ctx, Presenter& presenter) {
    if (ascii::trim(ctx.line.object, ascii::kLineBlanks).empty()) return;
    const double ms =
        numberArgument(ctx.evaluator, resolveString(ctx.evaluator.variables(), ctx.line.object));
    // The millisecond count is truncated to whole milliseconds and clamped. A false result from
    // wait ends the script run.
    if (!presenter.wait(clampDelay(static_cast<long long>(ms)))) ctx.endRun = true;
}

void refresh(CommandContext& ctx, Presenter& presenter) {
    // Repaints the dirty area grown by 1, then calls wait(0); a false result ends the run, as with
    // Pause.
    if (!ctx.dirty.empty()) presenter.invalidate(ctx.dirty.inflated(1));
    if (!presenter.wait(0)) ctx.endRun = true;
}

constexpr Binding kPageCommands[] = {
    {"FirstPage", firstPage}, {"LastPage", lastPage},
    {"NextPage", nextPage},   {"PrevPage", prevPage},
    {"Page", page},           {"PageTimer", pageTimer},
    {"ExitTimer", exitTimer}, {"ScriptTimer", scriptTimer},
    {"RunScript", runScript}, {"Pause", pause},
    {"Refresh", refresh},
};

}  // namespace

std::span<const Binding> pageCommands() { return kPageCommands; }

}  // namespace kvr::presentation::commands
