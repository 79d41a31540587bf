// How command handlers are bound to the command table: one row per command, its name as
// authors write it and the function that runs it. The name finds the command's code in the
// script language's table, so no code is written twice.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "script/command_executor.h"

namespace kvr::presentation {
class Presenter;
}

namespace kvr::presentation::commands {

using Handler = void (*)(script::CommandContext& context, Presenter& presenter);

struct Binding {
    std::string_view name;  // a row name of the command table
    Handler handler;
};

// The rows of each command group's file.
std::span<const Binding> objectCommands();     // Hide, Show, MoveTo, MatrixSet ...
std::span<const Binding> pageCommands();       // NextPage, Page, PageTimer, RunScript, Pause ...
std::span<const Binding> animationCommands();  // AGifPlay, AGifStop, AGifReset
std::span<const Binding> windowCommands();     // Exit, Minimize, Message, RunKVP, SysCommand ...
std::span<const Binding> fileCommands();       // OpenFile, FileExist, SaveVariable, Clipboard ...
std::span<const Binding> mediaCommands();      // WavePlay, CDPlay, VolumeUp, SongListAdd ...
std::span<const Binding> videoCommands();      // VideoLoad, VideoPlay ..., MCICommand, MCIObject
std::span<const Binding> pictureCommands();    // ViewImage, ReplaceImage, RotateImageTo ...
std::span<const Binding> pluginCommands();     // PluginSet, PluginGet, PluginRun
std::span<const Binding> listBoxCommands();    // ListBoxAddItem, ListBoxGetItems, ListBoxParam ...
std::span<const Binding> flashCommands();      // Flash, FlashSetVar, FlashGetProp ...
std::span<const Binding> speechCommands();     // InitTTS, Say ..., PrintText, PrintPage, PrintRect
std::span<const Binding> visualizationCommands();  // AudioVisualizationType, ...Color
std::span<const Binding> browserCommands();        // Browser

// Every binding of every group, in registration order.
std::span<const std::span<const Binding>> allBindings();

// Commands whose lines the runner carries out itself (no handler).
std::span<const std::string_view> commandsRunByRunner();

// Registers a handler for every binding; each keeps a reference to `presenter`. Returns the
// names that the command table does not know (empty unless a binding row is misspelt).
std::vector<std::string_view> registerCommands(script::CommandExecutor& executor,
                                               Presenter& presenter);

}  // namespace kvr::presentation::commands
