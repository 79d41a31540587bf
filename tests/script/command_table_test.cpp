/*
 * Checks the command table that maps script command names to numeric codes and argument forms.
 * Every row's code must lie in 0..98 or 201..241 and must not be a control opcode. Names must be
 * unique regardless of case, and both lookups must return the table's own row. Name lookup ignores
 * case and nothing else, so added spaces or a shortened name find nothing.
 */
#include "script/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "script/script_line.h"

using namespace kvr::script;

TEST(CommandTable, RowsAreUniqueAndAvoidControlOpcodes) {
    auto table = commandTable();
    // The row count is pinned, so adding or removing a command makes this test fail until the
    // count is updated.
    ASSERT_EQ(table.size(), 140u);
    std::set<int> codes;
    std::set<std::string> names;
    for (const CommandEntry& e : table) {
        EXPECT_TRUE((e.code >= 0 && e.code <= 98) || (e.code >= 201 && e.code <= 241)) << e.name;
        EXPECT_FALSE(isControlOpcode(e.code)) << e.name;
        // Names stay at 31 characters or fewer, which is why the 32-character name in LookupByName
        // is expected to find nothing.
        EXPECT_LE(std::string(e.name).size(), 31u);
        EXPECT_GE(e.argForm, 0);
        EXPECT_LE(e.argForm, 2);
        std::string lower = e.name;
        // Names are lowered before insertion, so two rows that differ only in case count as
        // duplicates, matching the case-insensitive findCommand.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(codes.insert(e.code).second) << e.code;
        EXPECT_TRUE(names.insert(lower).second) << e.name;
        // Comparing pointers only holds if `table` refers to the same storage that both lookups
        // search.
        ASSERT_EQ(findCommandByCode(e.code), &e);
        ASSERT_EQ(findCommand(e.name), &e);
    }
}

TEST(CommandTable, LookupByName) {
    struct Case {
        const char* name;
        int code;  // -1: not found
        int form;
    };
    const Case cases[] = {
        {"SongListRND", 69, 0},
        {"songlistrnd", 69, 0},
        {"SONGLISTRND", 69, 0},
        {"RunKVP", 5, 2},
        {"run", 6, 2},
        {"hide", 0, 1},
        {"Exit", 12, 0},
        {"restore", 241, 0},
        {"VolumeUp", 46, 1},
        {"volumedown", 47, 0},
        {"break", 239, 0},
        {"return", 31, 0},
        {"sho", -1, 0},
        {"show ", -1, 0},
        {"", -1, 0},
        {" show", -1, 0},
        {"audiovisualizationcolor", 202, 2},
        {"audiovisualizationcolorxxxxxxxx", -1, 0},  // 32 characters
    };
    for (const Case& c : cases) {
        const CommandEntry* e = findCommand(c.name);
        if (c.code < 0) {
            EXPECT_EQ(e, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->code, c.code) << c.name;
        EXPECT_EQ(e->argForm, c.form) << c.name;
    }
}

TEST(CommandTable, CodesWithoutCommand) {
    // Codes just past each range (99, 242), the whole gap between the ranges, negatives and a
    // large value all find nothing.
    for (int code : {-1, 99, 100, 101, 102, 103, 104, 105, 150, 199, 200, 242, 100000})
        EXPECT_EQ(findCommandByCode(code), nullptr) << code;
    EXPECT_STREQ(findCommandByCode(94)->name, "Flash");
    EXPECT_EQ(findCommandByCode(94)->group, CommandGroup::Flash);
    EXPECT_STREQ(commandGroupName(findCommandByCode(6)->group), "external program");
}
