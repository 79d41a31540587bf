// Commands that drive Flash objects: Flash (playback words or another movie), FlashSetVar,
// FlashGetVar, FlashSetFrame, FlashGetFrame, FlashGetProp. Each needs a Flash object whose
// player control exists; without one (no Flash player on this system) nothing happens.
#include <cstdio>
#include <string>

#include "base/ascii.h"
#include "presentation/commands/command_arguments.h"
#include "presentation/commands/command_binding.h"
#include "presentation/flash_exchange.h"
#include "presentation/presenter.h"
#include "script/command_executor.h"
#include "script/evaluator.h"
#include "script/number_text.h"
#include "script/variables.h"

namespace kvr::presentation::commands {

using script::CommandContext;

namespace {

// Gives every Flash command its player control. The result is null unless a Flash host service
// exists, the target object is found and is a Flash object, and the host hands out a control for
// it. Each command returns at once on null, so nothing is evaluated without a player.
FlashControl* controlFor(CommandContext& ctx, Presenter& presenter) {
    FlashHost* host = presenter.services().flash;
    if (host == nullptr) return nullptr;
    ObjectRecord* object = presenter.findTarget(ctx.object);
    if (object == nullptr || object->kind != KIND_FLASH) return nullptr;
    return host->control(*object);
}

// The line's argument after resolveString against the script's variables. Flash and FlashSetFrame
// both start from this text.
std::string resolved(CommandContext& ctx) {
    return resolveString(ctx.evaluator.variables(), ctx.line.argument);
}

// An exact match against ten words. The caller lower-cases the text but does not trim it, so "
// play" matches none of them and is loaded as a movie instead.
bool isPlaybackWord(const std::string& word) {
    for (const char* w : {"play", "stop", "back", "forward", "rewind", "loop", "minmenu",
                          "fullmenu", "showmenu", "hidemenu"})
        if (word == w) return true;
    return false;
}

// The lower-cased copy is used only to pick a playback word. A movie keeps the case of the
// resolved text and goes through the expandPath service when one is set, or unchanged when none
// is.
void flash(CommandContext& ctx, Presenter& presenter) {
    FlashControl* control = controlFor(ctx, presenter);
    if (control == nullptr) return;
    const std::string text = resolved(ctx);
    const std::string word = ascii::lower(text);
    if (isPlaybackWord(word)) {
        control->playbackWord(word);
        return;
    }
    const auto& expand = presenter.services().expandPath;
    control->loadMovie(0, expand ? expand(text) : text);
}

void flashSetVar(CommandContext& ctx, Presenter& presenter) {
    FlashControl* control = controlFor(ctx, presenter);
    if (control == nullptr) return;
    VariableStore& vars = ctx.evaluator.variables();
    // With a limit of 3, any field count other than exactly two ends the command. The same check
    // guards FlashGetVar and FlashGetProp.
    const std::vector<std::string> fields = commaFields(vars, ctx.line.argument, 3);
    if (fields.size() != 2) return;
    // The first field is passed as the Flash variable name as it stands. Only the second field is
    // resolved to give the value.
    control->setVariable(fields[0], resolveString(vars, fields[1]));
}

void flashGetVar(CommandContext& ctx, Presenter& presenter) {
    FlashControl* control = controlFor(ctx, presenter);
    if (control == nullptr) return;
    VariableStore& vars = ctx.evaluator.variables();
    const std::vector<std::string> fields = commaFields(vars, ctx.line.argument, 3);
    if (fields.size() != 2) return;
    const std::string value = control->variable(fields[0]);
    // A text that begins with a number sets the numeric variable, any other the string one.
    double number = 0;
    // sscanf needs only a leading number. For example, "3.5px" stores 3.5 as a number and "abc"
    // stores "abc" as text. An empty value makes sscanf return EOF rather than 1, so it is stored
    // as empty text.
    if (std::sscanf(value.c_str(), "%lf", &number) == 1)
        vars.setNumber(fields[1], number);
    else
        vars.setText(fields[1], value);
}

void flashSetFrame(CommandContext& ctx, Presenter& presenter) {
    FlashControl* control = controlFor(ctx, presenter);
    if (control == nullptr) return;
    // The resolved argument is evaluated as a number and passed through script::truncateToInt
    // before it is handed to the control.
    control->setFrame(script::truncateToInt(numberArgument(ctx.evaluator, resolved(ctx))));
}

void flashGetFrame(CommandContext& ctx, Presenter& presenter) {
    FlashControl* control = controlFor(ctx, presenter);
    // An empty argument names no variable to receive the frame, so the frame is not even read.
    if (control == nullptr || ctx.line.argument.empty()) return;
    const int frame = control->frame();
    // Both the frame number and its decimal text go to setResult, so either kind of variable named
    // in the argument can take the result.
    setResult(ctx.evaluator.variables(), ctx.line.argument, frame, std::to_string(frame));
}

void flashGetProp(CommandContext& ctx, Presenter& presenter) {
    FlashControl* control = controlFor(ctx, presenter);
    if (control == nullptr) return;
    VariableStore& vars = ctx.evaluator.variables();
    const std::vector<std::string> fields = commaFields(vars, ctx.line.argument, 3);
    if (fields.size() != 2) return;
    // The property name is lower-cased before it is asked for. The answer is always stored as
    // text, even when it reads as a number.
    vars.setText(fields[1], control->property(ascii::lower(fields[0])));
}

// Maps each script command word to its handler; flashCommands hands this table out.
constexpr Binding kFlashCommands[] = {
    {"Flash", flash},
    {"FlashSetVar", flashSetVar},
    {"FlashGetVar", flashGetVar},
    {"FlashSetFrame", flashSetFrame},
    {"FlashGetFrame", flashGetFrame},
    {"FlashGetProp", flashGetProp},
};

}  // namespace

// A span over a static table, so it stays valid for the whole run.
std::span<const Binding> flashCommands() { return kFlashCommands; }

}  // namespace kvr::presentation::commands
