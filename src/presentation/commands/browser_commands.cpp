// The Browser command drives a Browser object shown on its page: back, forward, refresh, stop,
// print, openfile, or an address to go to (path macros apply; "page:" and "script:" links are
// handed to the player). Without the object's host, or with an empty argument, nothing happens.
#include <string>

#include "presentation/browser_objects.h"
#include "presentation/commands/command_arguments.h"
#include "presentation/commands/command_binding.h"
#include "presentation/presenter.h"
#include "script/command_executor.h"
#include "script/evaluator.h"

namespace kvr::presentation::commands {

using script::CommandContext;

namespace {

void browser(CommandContext& ctx, Presenter& presenter) {
    if (ctx.line.argument.empty()) return;
    ObjectRecord* object = presenter.findTarget(ctx.object);
    if (object == nullptr || object->kind != KIND_BROWSER) return;
    const std::string text = resolveString(ctx.evaluator.variables(), ctx.line.argument);
    if (text.empty()) return;
    presenter.browsers().command(*object, text);
}

constexpr Binding kBrowserCommands[] = {
    {"Browser", browser},
};

}  // namespace

std::span<const Binding> browserCommands() { return kBrowserCommands; }

}  // namespace kvr::presentation::commands
