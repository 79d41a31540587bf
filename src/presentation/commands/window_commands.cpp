// Commands that act on the player window and the application: Exit, Minimize, Restore, Message,
// RunKVP, SysCommand, SendCommand and InstallFont.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/ascii.h"
#include "gfx/font.h"
#include "platform/message_box.h"
#include "presentation/application_host.h"
#include "presentation/application_windows.h"
#include "presentation/commands/command_arguments.h"
#include "presentation/commands/command_binding.h"
#include "presentation/commands/window_rules.h"
#include "presentation/presenter.h"
#include "script/command_executor.h"
#include "script/evaluator.h"

namespace kvr::presentation::commands {

using script::CommandContext;

namespace {

// The box is shown only when a message sink is present; otherwise the text is dropped. The title
// comes from the project settings, with an Ok button and the given icon.
void showBox(Presenter& presenter, const std::string& text, platform::Icon icon) {
    if (platform::MessageSink* sink = presenter.services().messages)
        sink->show(platform::MessageRequest{text, presenter.project().settings.title,
                                            platform::Buttons::Ok, icon, false});
}

// The exit callback is optional, but endRun is always set, so no further commands of the current
// run execute.
void exitCommand(CommandContext& ctx, Presenter& presenter) {
    if (presenter.services().exitPlayer) presenter.services().exitPlayer();
    ctx.endRun = true;
}

// Does nothing when the presenter has no application host; Restore below follows the same rule.
void minimize(CommandContext&, Presenter& presenter) {
    if (ApplicationHost* app = presenter.services().application) app->minimise();
}

void restore(CommandContext&, Presenter& presenter) {
    if (ApplicationHost* app = presenter.services().application) app->restore();
}

// The object argument is the first line of the box. A non-empty argument adds a second line. If
// resolving changes the argument, the resolved text is shown. If it stays the same, the argument
// is evaluated as a number and shown as "argument : value", for example "n : 5 ".
void message(CommandContext& ctx, Presenter& presenter) {
    VariableStore& vars = ctx.evaluator.variables();
    const std::string& argument = ctx.line.argument;
    std::string text = resolveString(vars, ctx.line.object);
    if (!argument.empty()) {
        const std::string resolved = resolveString(vars, argument);
        if (resolved != argument)
            text += "\n" + resolved;
        else
            text +=
                "\n" + argument + " : " + valueWithBlank(numberArgument(ctx.evaluator, argument));
    }
    showBox(presenter, text, platform::Icon::Warning);
}

// An empty object ends the run without opening anything.
void runKvp(CommandContext& ctx, Presenter& presenter) {
    if (ctx.line.object.empty()) {
        ctx.endRun = true;
        return;
    }
    VariableStore& vars = ctx.evaluator.variables();
    const std::string project = resolveString(vars, ctx.line.object);
    const std::string argument = resolveString(vars, ctx.line.argument);
    ApplicationHost* app = presenter.services().application;
    // A new-window request launches a separate player. Then the run continues with CBK_ReturnVal
    // set to 0, both in the variable store and in the mirror.
    if (isNewWindowRequest(argument)) {
        // The launcher expands the path macros of the project's name itself.
        if (app) app->launch(project, argument, 5);
        vars.setNumber("CBK_ReturnVal", 0);
        presenter.writeMirror("CBK_ReturnVal", "0");
        return;
    }
    // Here the presenter expands and host-maps the path itself before the project opens in this
    // window, and the current run then ends.
    if (app) app->openProject(presenter.hostPath(presenter.expandPath(project)), argument);
    ctx.endRun = true;
}

// Copies `source` over `destination`, creating the destination's folders first.
bool copyFile(const std::string& source, const std::string& destination) {
    namespace fs = std::filesystem;
    // Only the error_code overloads are used, so nothing throws. A failed create_directories is
    // not checked; it surfaces as a failed copy below.
    std::error_code ec;
    const fs::path to(destination);
    if (to.has_parent_path()) fs::create_directories(to.parent_path(), ec);
    // A missing source or a source that is a directory gives false before any copy is tried.
    if (!fs::is_regular_file(source, ec)) return false;
    // Success needs both a true result from copy_file and an empty error code; an existing
    // destination is overwritten.
    return fs::copy_file(source, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

void sysCommand(CommandContext& ctx, Presenter& presenter) {
    // The keyword matches without regard to case; an empty object makes the command do nothing.
    const std::string keyword = ascii::lower(ctx.line.object);
    if (keyword.empty()) return;
    const std::string& argument = ctx.line.argument;
    // The argument splits at its first comma: "10,20" gives "10" and "20", while "10" gives "10"
    // and an empty second field.
    const size_t comma = argument.find(',');
    const std::string first = argument.substr(0, comma);
    const std::string second =
        comma == std::string::npos ? std::string() : argument.substr(comma + 1);
    // Blank fields count as 0; other fields are evaluated and clamped into the int range.
    const auto number = [&ctx](const std::string& text) {
        if (ascii::trim(text, ascii::kLineBlanks).empty()) return 0;
        return clampToInt(numberArgument(ctx.evaluator, text));
    };
    ApplicationHost* app = presenter.services().application;
    switch (sysCommandKeyword(keyword)) {
    case SysKeyword::MoveWindow:
        if (app) app->moveWindow(number(first), number(second));
        // The repaint happens even when there is no application host.
        presenter.invalidateAll();
        break;
    case SysKeyword::ResizeWindow:
        if (app) app->resizeClient(number(first), number(second));
        presenter.invalidateAll();
        break;
    case SysKeyword::CentreWindow:
        if (app) app->centreWindow();
        break;
    case SysKeyword::AlwaysOnTop:
        if (app) app->setTopmost(true);
        break;
    case SysKeyword::NotAlwaysOnTop:
        if (app) app->setTopmost(false);
        break;
    case SysKeyword::CopyFile: {
        VariableStore& vars = ctx.evaluator.variables();
        const std::string source = presenter.expandPath(resolveString(vars, first));
        const std::string destination = presenter.expandPath(resolveString(vars, second));
        // Both paths are resolved, expanded and host-mapped. The failure box names the expanded
        // destination, not the host path.
        if (!copyFile(presenter.hostPath(source), presenter.hostPath(destination)))
            showBox(presenter, "Can't copy\n" + destination, platform::Icon::None);
        break;
    }
    // Unknown keywords are ignored.
    case SysKeyword::None: break;
    }
}

void sendCommand(CommandContext& ctx, Presenter& presenter) {
    if (ctx.line.argument.empty()) return;
    // Only an object of kind KIND_APPLICATION_WINDOW with a hosted window can receive the command.
    ObjectRecord* object = presenter.findTarget(ctx.object);
    if (object == nullptr || object->kind != KIND_APPLICATION_WINDOW) return;
    HostedWindow* window = presenter.appWindows().hostedWindow(*object);
    if (window == nullptr) return;
    VariableStore& vars = ctx.evaluator.variables();
    const std::vector<std::string> fields = commaFields(vars, ctx.line.argument, 3);
    // Exactly two or three comma fields are accepted; a missing third value stays 0.
    if (fields.size() != 2 && fields.size() != 3) return;
    long long values[3] = {0, 0, 0};
    for (size_t i = 0; i < fields.size(); ++i)
        values[i] = static_cast<long long>(clampToInt(numberArgument(ctx.evaluator, fields[i])));
    // A first value above 40 is posted as a message with two wide parameters. Any other value goes
    // out as a menu command with three ints.
    if (values[0] > 40)
        window->postMessage(static_cast<int>(values[0]), values[1], values[2]);
    else
        window->sendMenuCommand(static_cast<int>(values[0]), static_cast<int>(values[1]),
                                static_cast<int>(values[2]));
}

void installFont(CommandContext& ctx, Presenter& presenter) {
    const std::string name =
        presenter.expandPath(resolveString(ctx.evaluator.variables(), ctx.line.object));
    gfx::FontLibrary* fonts = presenter.services().fonts;
    // The install counts only with a font library, a non-empty expanded name and a successful
    // install. Any other outcome shows the error box with the name.
    if (fonts != nullptr && !name.empty() && fonts->installFont(presenter.hostPath(name))) {
        // Texts drawn before may now find their face: everything is drawn again.
        presenter.invalidateAll();
        return;
    }
    showBox(presenter, "Error, Cannot create Font resource \n" + name, platform::Icon::None);
}

// Maps each script command name to its handler; windowCommands exposes this table.
constexpr Binding kWindowCommands[] = {
    {"Exit", exitCommand},        {"Minimize", minimize},       {"Restore", restore},
    {"Message", message},         {"RunKVP", runKvp},           {"SysCommand", sysCommand},
    {"SendCommand", sendCommand}, {"InstallFont", installFont},
};

}  // namespace

// The span views a static array, so it stays valid for the whole program.
std::span<const Binding> windowCommands() { return kWindowCommands; }

}  // namespace kvr::presentation::commands
