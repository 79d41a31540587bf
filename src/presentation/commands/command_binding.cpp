/*
 * Collects every command group's binding rows and registers each one with the executor, under the
 * code that the script command table gives its name.
 */
#include "presentation/commands/command_binding.h"

#include <array>

#include "script/command_table.h"

namespace kvr::presentation::commands {

std::span<const std::span<const Binding>> allBindings() {
    // Built once on the first call; the group order here is the order in which registerCommands
    // walks the bindings.
    static const std::array groups{objectCommands(),        pageCommands(),    animationCommands(),
                                   windowCommands(),        fileCommands(),    mediaCommands(),
                                   videoCommands(),         pictureCommands(), pluginCommands(),
                                   listBoxCommands(),       flashCommands(),   speechCommands(),
                                   visualizationCommands(), browserCommands()};
    return groups;
}

std::span<const std::string_view> commandsRunByRunner() {
    static constexpr std::array<std::string_view, 2> names{"Return", "Break"};
    return names;
}

std::vector<std::string_view> registerCommands(script::CommandExecutor& executor,
                                               Presenter& presenter) {
    std::vector<std::string_view> unknown;
    for (std::span<const Binding> group : allBindings()) {
        for (const Binding& binding : group) {
            const script::CommandEntry* entry = script::findCommand(binding.name);
            // A name the table lacks is reported and skipped, so the remaining bindings still
            // register.
            if (entry == nullptr) {
                unknown.push_back(binding.name);
                continue;
            }
            // The closure captures presenter by reference, so the presenter must outlive the
            // executor's handlers; the handler pointer is copied into the closure.
            executor.setHandler(
                entry->code, [&presenter, handler = binding.handler](
                                 script::CommandContext& context) { handler(context, presenter); });
        }
    }
    return unknown;
}

}  // namespace kvr::presentation::commands
