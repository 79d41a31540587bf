// Commands that exchange values with plug-in objects: PluginSet, PluginGet, PluginRun. The
// object is named by the exact text of the first argument on the current page; it must be a
// Plug-in object whose instance is loaded, else nothing happens.
#include "presentation/commands/command_arguments.h"
#include "presentation/commands/command_binding.h"
#include "presentation/plugin_exchange.h"
#include "presentation/presenter.h"
#include "script/command_executor.h"
#include "script/evaluator.h"
#include "script/number_text.h"

namespace kvr::presentation::commands {

using script::CommandContext;

namespace {

// Both the object name and the argument must be non-empty, and a plug-in host and a current page
// must exist. The object found on that page by its name must be of plug-in kind. The object is
// stored through `object` before the host is asked for its instance, so the instance can still
// come back null; callers check only the returned pointer.
PluginInstance* pluginFor(CommandContext& ctx, Presenter& presenter, ObjectRecord** object) {
    if (ctx.line.object.empty() || ctx.line.argument.empty()) return nullptr;
    PluginHost* host = presenter.services().plugins;
    Page* page = presenter.stage().currentPage();
    if (host == nullptr || page == nullptr) return nullptr;
    ObjectRecord* found = Stage::findObjectOnPage(*page, ctx.line.object, false);
    if (found == nullptr || found->kind != KIND_PLUGIN) return nullptr;
    *object = found;
    return host->instance(*found);
}

bool endsWithDollar(const std::string& text) { return !text.empty() && text.back() == '$'; }

void runWith(PluginInstance& plugin, CommandContext& ctx) { plugin.run(ctx.line.argument); }

void pluginSet(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = nullptr;
    PluginInstance* plugin = pluginFor(ctx, presenter, &object);
    if (plugin == nullptr) return;
    const std::string& arg = ctx.line.argument;
    script::VariableStore& vars = ctx.evaluator.variables();
    // "<File>" sends the current file name, or an empty string when no current-file callback is
    // set, and unlike the other branch it adds nothing to the dirty region.
    if (arg == "<File>") {
        plugin->setString(presenter.services().currentFile ? presenter.services().currentFile()
                                                           : std::string());
    } else {
        // A name ending in "$" is a string variable and is sent as text; any other argument is
        // evaluated as a number and truncated to an int.
        if (endsWithDollar(arg))
            plugin->setString(resolveString(vars, arg));
        else
            plugin->setInteger(script::truncateToInt(numberArgument(ctx.evaluator, arg)));
        // The object's bounds join the dirty region so that its area is redrawn after the value
        // changes.
        const gfx::Rect r = presenter.objectBounds(*object);
        ctx.dirty.unite({r.left, r.top, r.right, r.bottom});
    }
    // The plug-in runs only after the value has been set, so that run sees the new value.
    runWith(*plugin, ctx);
}

void pluginGet(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = nullptr;
    PluginInstance* plugin = pluginFor(ctx, presenter, &object);
    if (plugin == nullptr) return;
    const std::string& arg = ctx.line.argument;
    script::VariableStore& vars = ctx.evaluator.variables();
    // This mirrors pluginSet: "<File>" makes the plug-in's string the current file, but only if a
    // setter callback exists; otherwise the value goes to the named text or number variable.
    if (arg == "<File>") {
        if (presenter.services().setCurrentFile)
            presenter.services().setCurrentFile(plugin->getString());
    } else if (endsWithDollar(arg)) {
        vars.setText(arg, plugin->getString());
    } else {
        vars.setNumber(arg, plugin->getInteger());
    }
    // The value is read before this run, so the variable gets what the plug-in held from earlier
    // runs.
    runWith(*plugin, ctx);
}

void pluginRun(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = nullptr;
    // PluginRun sends no value; it only runs the plug-in with the argument text.
    if (PluginInstance* plugin = pluginFor(ctx, presenter, &object)) runWith(*plugin, ctx);
}

constexpr Binding kPluginCommands[] = {
    {"PluginSet", pluginSet},
    {"PluginGet", pluginGet},
    {"PluginRun", pluginRun},
};

}  // namespace

std::span<const Binding> pluginCommands() { return kPluginCommands; }

}  // namespace kvr::presentation::commands
