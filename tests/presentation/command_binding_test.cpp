// Every row of the command table is bound to exactly one handler, run by the runner itself, or
// belongs to a group whose handlers another part of the player registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "harness.h"
#include "script/command_table.h"

namespace kvr::presentation {
namespace {

using script::CommandGroup;

// Groups whose handlers are not registered by the presentation. A group leaves this list when
// its handlers are bound.
constexpr CommandGroup kGroupsHandledElsewhere[] = {
    CommandGroup::ExternalProgram,
};
// Single rows of bound groups whose handlers come with another part (none at present).
constexpr std::string_view kRowsHandledElsewhere[] = {""};

bool handledElsewhere(const script::CommandEntry& row) {
    return std::find(std::begin(kGroupsHandledElsewhere), std::end(kGroupsHandledElsewhere),
                     row.group) != std::end(kGroupsHandledElsewhere) ||
           std::find(std::begin(kRowsHandledElsewhere), std::end(kRowsHandledElsewhere),
                     std::string_view(row.name)) != std::end(kRowsHandledElsewhere);
}

TEST(CommandBinding, EveryRowHasOneHandlerOrIsHandledElsewhere) {
    std::map<int32_t, int> bindingsPerCode;
    for (auto group : commands::allBindings()) {
        for (const commands::Binding& binding : group) {
            const script::CommandEntry* entry = script::findCommand(binding.name);
            ASSERT_NE(entry, nullptr) << "no command called " << binding.name;
            EXPECT_EQ(std::string(entry->name), std::string(binding.name)) << "spelt differently";
            ++bindingsPerCode[entry->code];
        }
    }
    auto runByRunner = [](const char* name) {
        for (std::string_view n : commands::commandsRunByRunner())
            if (n == name) return true;
        return false;
    };
    for (const script::CommandEntry& row : script::commandTable()) {
        const int bound = bindingsPerCode.count(row.code) ? bindingsPerCode[row.code] : 0;
        if (runByRunner(row.name)) {
            EXPECT_EQ(bound, 0) << row.name << " is run by the runner and bound too";
        } else if (handledElsewhere(row)) {
            EXPECT_EQ(bound, 0) << row.name
                                << " is bound but its group is listed as handled elsewhere";
        } else {
            EXPECT_EQ(bound, 1) << row.name << " (" << script::commandGroupName(row.group) << ")";
        }
    }
}

TEST(CommandBinding, RegistrationSetsEveryBoundCode) {
    testing::Harness h;
    h.addPage("One");
    h.make();
    script::CommandExecutor fresh;
    EXPECT_TRUE(commands::registerCommands(fresh, *h.presenter).empty());
    for (auto group : commands::allBindings())
        for (const commands::Binding& binding : group)
            EXPECT_TRUE(fresh.hasHandler(script::findCommand(binding.name)->code)) << binding.name;
    EXPECT_FALSE(fresh.hasHandler(script::findCommand("Run")->code));
}

}  // namespace
}  // namespace kvr::presentation
