// The object and page commands (Hide, Show, Page, PageTimer, MoveTo, MatrixSet ...): their
// handlers act on the presentation's pages and objects.
#pragma once

namespace kvr::script {
class CommandExecutor;
}
namespace kvr::presentation {
class Presenter;
}

namespace kvr::script::commands {

// Registers the handlers of the object and page commands; they keep a reference to `presenter`.
void registerObjectPageCommands(CommandExecutor& executor, presentation::Presenter& presenter);

}  // namespace kvr::script::commands
