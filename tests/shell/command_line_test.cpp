// Splitting the command line and the start-page argument.
#include "shell/command_line.h"

#include <gtest/gtest.h>

using namespace kvr::shell;

TEST(SplitCommandLine, Table) {
    struct Case {
        std::string text;
        CommandArgs args;
    };
    // Blanks and tabs separate arguments, quotes group them, and a doubled quote gives one literal
    // quote inside or outside quotes; an unterminated quote runs to the end of the line.
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a \"b c\" d", {"a", "b c", "d"}},
        {"  a   b  ", {"a", "b"}},
        {"\"say \"\"hi\"\"\" x", {"say \"hi\"", "x"}},
        {"a\"\"b", {"a\"b"}},
        {"\"\"", {"\""}},
        {"\"unterminated quote", {"unterminated quote"}},
        {"tab\tseparated", {"tab", "separated"}},
        {"ends with blank ", {"ends", "with", "blank"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.args) << c.text;
}

TEST(SplitCommandLine, Limits) {
    std::string seventeen;
    // Seventeen arguments are given, but only the first sixteen are kept.
    for (int i = 1; i <= 17; ++i) seventeen += "a" + std::to_string(i) + " ";
    CommandArgs args = SplitCommandLine(seventeen);
    ASSERT_EQ(args.size(), 16u);
    EXPECT_EQ(args.back(), "a16");

    // An argument over 1,024 characters is cut there and the rest of the line is dropped.
    std::string longArg(1500, 'x');
    args = SplitCommandLine("first " + longArg + " third");
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[1].size(), 1024u);
}

TEST(SplitCommandLine, JoinRoundTrips) {
    CommandArgs args{"/home/me/My Game/game.kvp", "ECPA|SA:Intro", "say \"hi\"", "plain"};
    // Joining then splitting must give back the same list, whether an argument has spaces, a "|"
    // or embedded quotes.
    EXPECT_EQ(SplitCommandLine(JoinCommandLine(args)), args);
}

TEST(ParseStartRequest, StartPagePrefix) {
    struct Case {
        std::string line;
        std::string page;
        bool newWindow;
        CommandArgs args;
    };
    // The prefix ECPA|SA: must match case for case and removes its own argument and every one
    // after it; blanks after the colon are skipped, and NEW_WINDOW, matched in any case, sets
    // newWindow and may be followed by "," and the page name.
    const Case cases[] = {
        {"game.kvp", "", false, {"game.kvp"}},
        {"game.kvp ECPA|SA:Intro", "Intro", false, {"game.kvp"}},
        {"game.kvp \"ECPA|SA: Intro\"", "Intro", false, {"game.kvp"}},
        {"game.kvp ECPA|SA:NEW_WINDOW,Intro", "Intro", true, {"game.kvp"}},
        {"game.kvp ECPA|SA:new_window", "", true, {"game.kvp"}},
        // Continuing with anything but "," makes it a page name.
        {"game.kvp ECPA|SA:NEW_WINDOWS", "NEW_WINDOWS", false, {"game.kvp"}},
        {"\"my game.kvp\" ECPA|SA:End extra", "End", false, {"my game.kvp"}},
        // Without the prefix every argument stays.
        {"game.kvp Intro x", "", false, {"game.kvp", "Intro", "x"}},
        {"game.kvp ecpa|sa:Intro", "", false, {"game.kvp", "ecpa|sa:Intro"}},
    };
    for (const Case& c : cases) {
        StartRequest r = ParseStartRequest(c.line);
        EXPECT_EQ(r.startPageName, c.page) << c.line;
        EXPECT_EQ(r.newWindow, c.newWindow) << c.line;
        EXPECT_EQ(r.args, c.args) << c.line;
        // projectArgument is the first remaining argument, empty when none remain.
        EXPECT_EQ(r.projectArgument, c.args.empty() ? "" : c.args[0]) << c.line;
    }
}
