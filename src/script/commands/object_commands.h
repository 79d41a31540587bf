// Commands that act on one object: Hide, Show, Invert, DisplayValue, LoadText, MoveObject,
// MoveTo, MatrixSet and MatrixGet.
#pragma once

namespace kvr::script {
class CommandExecutor;
}
namespace kvr::presentation {
class Presenter;
}

namespace kvr::script::commands {

void registerObjectCommands(CommandExecutor& executor, presentation::Presenter& presenter);

}  // namespace kvr::script::commands
