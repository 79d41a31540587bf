/*
 * Runs compiled scripts through ScriptRunner using the test Engine and checks control flow:
 * If/Else/End nesting, For/Next loops and their limits, Break, Return and Exit, nesting caps and
 * error dialogs. Most tests compile text with Engine::run, while some build a ScriptBlock line by
 * line with makeLine. Results are read back from variables, recorded message texts and counters on
 * the host and pump. Handlers set on the executor give commands such as Pause, Show or RunScript a
 * behaviour to observe or steer a run from inside.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/command_table.h"
#include "script_test_util.h"

using namespace kvr::script;
using kvr::platform::Answer;
using kvr::platform::Buttons;
using kvr::script::test::Engine;

namespace {
// Builds a line with only an opcode and an argument, so a block can be assembled line by line
// without the compiler.
ScriptLine makeLine(int32_t opcode, std::string argument = {}) {
    ScriptLine line;
    line.opcode = opcode;
    line.argument = std::move(argument);
    return line;
}
}  // namespace

TEST(Runner, ConditionalsAndElse) {
    const std::string script =
        "If (a=1) Then\n"
        "  r=1\n"
        "  If (b=1) Then\n"
        "    r=11\n"
        "  Else\n"
        "    r=12\n"
        "  End\n"
        "Else\n"
        "  r=2\n"
        "  If (b=1) Then\n"
        "    r=21\n"
        "  Else\n"
        "    s=22\n"
        "  End\n"
        "End\n"
        "done=1";
    struct Case {
        int a, b;
        double r, s;
    };
    // -12345 is what Engine::num returns for an unset variable. So s stays unset except in the
    // case where both conditions are false, which reaches s=22.
    for (Case c : {Case{1, 1, 11, -12345}, Case{1, 0, 12, -12345}, Case{2, 1, 21, -12345},
                   Case{2, 0, 2, 22}}) {
        Engine e;
        e.evaluator.variables().setNumber("a", c.a);
        e.evaluator.variables().setNumber("b", c.b);
        EXPECT_TRUE(e.run(script));
        EXPECT_EQ(e.num("r"), c.r) << c.a << c.b;
        EXPECT_EQ(e.num("s"), c.s) << c.a << c.b;
        EXPECT_EQ(e.num("done"), 1);
        EXPECT_TRUE(e.messages().empty());
        EXPECT_FALSE(e.runner.running());
    }
}

TEST(Runner, TopLevelElseSkipsTheRest) {
    Engine e;
    // A top-level Else with no open If ends the run there, and it still returns true. So nothing
    // after it runs, including the lines past the following End.
    EXPECT_TRUE(e.run("x=1\nElse\ny=1\nEnd\nz=1\nElse\nw=1"));
    EXPECT_EQ(e.num("x"), 1);
    EXPECT_FALSE(e.has("y") || e.has("z") || e.has("w"));
}

TEST(Runner, ConditionNestingStopsAtFiftyLevels) {
    std::string script;
    // 51 nested Ifs go one past the cap of 50. One message is shown, but the inner body and the
    // line after all the Ends still run.
    for (int i = 0; i < 51; ++i) script += "If (1) Then\n";
    script += "inner=1\n";
    for (int i = 0; i < 51; ++i) script += "End\n";
    script += "after=1\n";
    Engine e;
    EXPECT_TRUE(e.run(script));
    EXPECT_EQ(e.messages(), std::vector<std::string>{"If .. Then reached 50 levels."});
    EXPECT_EQ(e.num("inner"), 1);
    EXPECT_EQ(e.num("after"), 1);
}

TEST(Runner, EvaluatorErrorsAreShownAndTheRunGoesOn) {
    Engine e;
    ScriptBlock block;
    ScriptLine bad;
    bad.opcode = OP_ASSIGN;
    bad.argument = "x=(1+2";
    block.append(bad);
    ScriptLine cond;
    cond.opcode = OP_IF;
    cond.argument = "1+*2";
    block.append(cond);
    ScriptLine after;
    after.opcode = OP_ASSIGN;
    after.argument = "y=5";
    block.append(after);
    EXPECT_TRUE(e.runner.run(block));
    // Each evaluator error is shown as its message, a newline and its location. Neither error
    // stops the run, which still returns true.
    EXPECT_EQ(e.messages(),
              (std::vector<std::string>{"Unmatched braces '()'  Expected ')'\nx=(1+2 ?????",
                                        "Syntax Error \n1+* ?????"}));
    EXPECT_EQ(e.num("x"), 3);  // the assignment took place with the value obtained
    // 1+*2 yields 1 + (-1)*2 = -1: true, so y is set.
    EXPECT_EQ(e.num("y"), 5);
}

TEST(Runner, CountedLoops) {
    struct Case {
        const char* head;
        std::vector<int> passes;
    };
    // A start above the limit makes the loop count down, so 1 To 0 gives the passes 1 and 0. The
    // fractional limit 1.9 stops after 1. The body's i=10 does not alter the next value, so the
    // loop keeps its own count.
    const Case cases[] = {
        {"For i=1 To 3", {1, 2, 3}},
        {"For i=3 To 1", {3, 2, 1}},
        {"For i=1 To 1", {1}},
        {"For i=1 To 0", {1, 0}},
        {"For i=-2 To 1.9", {-2, -1, 0, 1}},
        {"For i = 2*2 To 2", {4, 3, 2}},
    };
    for (const Case& c : cases) {
        Engine e;
        int seen = 0;
        std::vector<int> values;
        // The Pause handler records i at the start of each pass, before the body sets i to 10.
        e.executor.setHandler(CMD_PAUSE, [&](CommandContext& ctx) {
            values.push_back(static_cast<int>(*ctx.evaluator.variables().getNumber("i")));
            ++seen;
        });
        EXPECT_TRUE(e.run(std::string(c.head) + "\nPause(\"1\")\ni=10\nNext i\nafter=1"));
        EXPECT_EQ(values, c.passes) << c.head;
        EXPECT_EQ(e.num("after"), 1) << c.head;
        EXPECT_TRUE(e.messages().empty()) << c.head;
    }
}

TEST(Runner, LoopLimitIsReadAgainAfterEveryPass) {
    Engine e;
    // n drops by one each pass and the limit is read again. After pass 1 n is 4, after pass 2 it
    // is 3, and after pass 3 it is 2 while i would become 4. So c ends at 3.
    EXPECT_TRUE(e.run("n=5\nFor i=1 To n\nn=n-1\nc=c+1\nNext i"));
    EXPECT_EQ(e.num("c"), 3);
}

TEST(Runner, NestedLoopsOfOtherVariables) {
    Engine e;
    // 3 passes of i times 4 passes of j give 12, and j keeps its last value 4.
    EXPECT_TRUE(e.run("For i=1 To 3\nFor j=1 To 4\nc=c+1\nNext j\nNext i"));
    EXPECT_EQ(e.num("c"), 12);
    EXPECT_EQ(e.num("j"), 4);
}

TEST(Runner, BreakEndsTheLoopAfterThePass) {
    Engine e;
    // Break skips the rest of the pass, so x is never set. The loop then ends after the pass with
    // i at 3, and the run goes on after Next with the break flag cleared.
    EXPECT_TRUE(e.run("For i=1 To 10\nc=c+1\nIf (i=3) Then\nBreak()\nx=1\nEnd\nNext i\nafter=1"));
    EXPECT_EQ(e.num("c"), 3);
    EXPECT_FALSE(e.has("x"));
    EXPECT_EQ(e.num("after"), 1);
    EXPECT_FALSE(e.runner.breakRequested());
}

TEST(Runner, BreakOutsideALoopEndsTheRunAndIsDropped) {
    Engine e;
    // Outside a loop Break ends the whole run, which still returns true. The flag is cleared, so
    // the following run is not cut short.
    EXPECT_TRUE(e.run("a=1\nBreak()\nb=1"));
    EXPECT_FALSE(e.has("b"));
    EXPECT_FALSE(e.runner.breakRequested());
    EXPECT_FALSE(e.runner.running());
    EXPECT_TRUE(e.run("c=1"));  // the next run is not cut short
    EXPECT_EQ(e.num("c"), 1);
}

TEST(Runner, ReturnInsideALoopEndsTheWholeScript) {
    Engine e;
    // Return makes run return false and ends the script at once, leaving i at 2.
    EXPECT_FALSE(e.run("For i=1 To 5\nIf (i=2) Then\nReturn()\nEnd\nNext i\nafter=1"));
    EXPECT_EQ(e.num("i"), 2);
    EXPECT_FALSE(e.has("after"));
    EXPECT_FALSE(e.runner.running());
}

TEST(Runner, MissingNextAsksAndRunsNothingAfter) {
    // A For whose Next is missing asks a Yes/No question, and neither answer runs anything after
    // the For. Only a No answer calls exitPlayer, once.
    for (Answer answer : {Answer::Yes, Answer::No}) {
        Engine e;
        e.sink.setQuestionAnswer(answer);
        EXPECT_TRUE(e.run("a=1\nFor k=1 To 3\nb=1\nNext i\nc=1"));
        ASSERT_GE(e.sink.entries().size(), 1u);
        const auto& question = e.sink.entries().back();
        EXPECT_EQ(question.request.text,
                  "Script Error: Cannot find 'next' for identifier 'k'\nDo you want to continue?");
        EXPECT_EQ(question.request.buttons, Buttons::YesNo);
        EXPECT_EQ(e.num("a"), 1);
        EXPECT_EQ(e.num("k"), 1);  // the start assignment happened
        EXPECT_FALSE(e.has("b") || e.has("c"));
        EXPECT_EQ(e.host.exits, answer == Answer::No ? 1 : 0);
    }
}

TEST(Runner, UnusedNext) {
    Engine e;
    // A Next with no open loop shows a message naming it, and the run continues with x=1.
    EXPECT_TRUE(e.run("Next j\nx=1"));
    auto shown = e.messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Script Error: Unused next\nnext j");
    EXPECT_EQ(e.num("x"), 1);
}

TEST(Runner, EndlessLoopStopsWhenThePumpSaysSo) {
    Engine e;
    // With infinity as limit the loop never moves its counter. Each pass invalidates the window
    // and pumps messages once, and the fifth pump reports stop. So five passes run and run returns
    // false.
    e.pump.limit = 5;
    EXPECT_FALSE(e.run("For i=1 To infinity\nc=c+1\nNext i\nafter=1"));
    EXPECT_EQ(e.num("c"), 5);
    EXPECT_EQ(e.num("i"), 1);  // the loop leaves its variable alone
    EXPECT_FALSE(e.has("after"));
    EXPECT_EQ(e.host.windowInvalidations, 5);
}

TEST(Runner, EndlessLoopStopsOnAPageChangeOrBreak) {
    {
        Engine e;
        // Calling setPageChanged during the third pump ends the endless loop after three passes,
        // and run returns false.
        e.pump.onPump = [&] {
            if (e.pump.calls == 3) e.runner.setPageChanged();
        };
        EXPECT_FALSE(e.run("For i=0 To INFINITY\nc=c+1\nNext i"));
        EXPECT_EQ(e.num("c"), 3);
    }
    {
        Engine e;
        // A Break ends an endless loop like any other, so the run goes on after Next and returns
        // true.
        EXPECT_TRUE(
            e.run("For i=0 To Infinity\nc=c+1\nIf (c=4) Then\nBreak()\nEnd\nNext i\nafter=1"));
        EXPECT_EQ(e.num("c"), 4);
        EXPECT_EQ(e.num("after"), 1);
    }
}

TEST(Runner, EmptyLoopBodyEndsTheRun) {
    Engine e;
    // A For followed directly by its Next ends the run with false, so nothing after it runs.
    EXPECT_FALSE(e.run("For i=1 To 3\nNext i\nafter=1"));
    EXPECT_FALSE(e.has("after"));
}

TEST(Runner, StopAllAbortsEveryRunUntilAPageIsEntered) {
    Engine e;
    // stopAll during the second pass aborts the run, marks the page changed and drops the current
    // block.
    e.executor.setHandler(12, [](CommandContext& ctx) { ctx.runner.stopAll(); });  // Exit
    EXPECT_FALSE(e.run("For i=1 To 5\nc=c+1\nIf (i=2) Then\nExit()\nEnd\nNext i\nafter=1"));
    EXPECT_EQ(e.num("c"), 2);
    EXPECT_FALSE(e.has("after"));
    EXPECT_TRUE(e.runner.aborted());
    EXPECT_TRUE(e.runner.pageChanged());
    EXPECT_FALSE(e.runner.hasCurrentBlock());
    // While the abort stands, every run returns false without executing. pageEntered clears it.
    EXPECT_FALSE(e.run("x=1"));
    EXPECT_FALSE(e.has("x"));
    e.runner.pageEntered();
    EXPECT_TRUE(e.run("x=1"));
    EXPECT_EQ(e.num("x"), 1);
}

TEST(Runner, RunScriptRecursionStopsAtFiftyLevels) {
    Engine e;
    ScriptBlock self;
    e.executor.setHandler(CMD_RUN_SCRIPT,
                          [&](CommandContext& ctx) { ctx.runner.runCounted(self); });
    ASSERT_TRUE(compileScript("n=n+1\nRunScript(\"me\")\nafter=after+1", self, e.sink));
    // The level that would reach 50 is refused with one message. So n counts 49 levels, and each
    // of them still runs its after= line while unwinding, leaving the depth at 0.
    EXPECT_TRUE(e.runner.runCounted(self));
    EXPECT_EQ(e.messages(), std::vector<std::string>{"Recursion in Script reached 50 levels."});
    EXPECT_EQ(e.num("n"), 49);
    EXPECT_EQ(e.num("after"), 49);
    EXPECT_EQ(e.runner.scriptDepth(), 0);
}

TEST(Runner, RunNestingHasAFloor) {
    std::string script;
    // Five loops more than kMaxRunNesting, each one nesting another run. The run stops before
    // deep=1 with one message, and a later run past the limit shows the message again.
    const int levels = ScriptRunner::kMaxRunNesting + 5;
    for (int i = 0; i < levels; ++i) script += "For v" + std::to_string(i) + "=1 To 1\n";
    script += "deep=1\n";
    for (int i = levels - 1; i >= 0; --i) script += "Next v" + std::to_string(i) + "\n";
    Engine e;
    EXPECT_FALSE(e.run(script));
    EXPECT_FALSE(e.has("deep"));
    EXPECT_EQ(e.messages().size(), 1u);
    EXPECT_FALSE(e.run(script));  // a later script is told again
    EXPECT_EQ(e.messages().size(), 2u);
    EXPECT_EQ(e.messages()[1], "Script Error: scripts and loops are nested too deeply.");
}

TEST(Runner, CommandsGetTheResolvedObjectAndTheDirtyArea) {
    Engine e;
    std::vector<std::string> objects;
    // The handler for opcode 1 records the object it receives and adds a fixed rectangle to the
    // dirty area.
    e.executor.setHandler(1, [&](CommandContext& ctx) {  // Show
        objects.push_back(ctx.object);
        ctx.dirty.unite({10, 20, 30, 40});
    });
    // A $-name that is set is replaced by its text. Plain names and unset $-names reach the
    // handler as written.
    EXPECT_TRUE(e.run("name$='Button7'\nShow(\"name$\")\nShow(\"plain\")\nShow(\"missing$\")"));
    EXPECT_EQ(objects, (std::vector<std::string>{"Button7", "plain", "missing$"}));
    ASSERT_EQ(e.host.invalidated.size(), 1u);
    // After a normal run the dirty area is invalidated once, grown by one on every side:
    // 10,20,30,40 becomes 9,19,31,41.
    EXPECT_EQ(e.host.invalidated[0], (ScreenRect{9, 19, 31, 41}));

    e.host.invalidated.clear();
    // A run ended by Return still invalidates what was dirtied before it, and the command after
    // Return never reaches the handler.
    EXPECT_FALSE(e.run("Show(\"x\")\nReturn()\nShow(\"never\")"));
    ASSERT_EQ(e.host.invalidated.size(), 1u);
    EXPECT_EQ(e.host.invalidated[0], (ScreenRect{10, 20, 30, 40}));  // not enlarged
    EXPECT_EQ(objects.back(), "x");
}

TEST(Runner, CommandsWithoutHandlerDoNothing) {
    Engine e;
    // Commands without a handler, and the opcodes 150 and -7 that have no command, are passed over
    // without ending the run.
    EXPECT_TRUE(e.run("Show(\"x\")\nPlaySound(\"a.wav\")\nx=1"));
    EXPECT_EQ(e.num("x"), 1);
    ScriptBlock odd;
    odd.append(makeLine(150));
    odd.append(makeLine(-7));
    EXPECT_TRUE(e.runner.run(odd));
}

TEST(Runner, CommandEndingTheRun) {
    Engine e;
    e.executor.setHandler(CMD_PAUSE,
                          [](CommandContext& ctx) { ctx.endRun = !ctx.runner.pumpMessages(); });
    e.pump.limit = 1;
    EXPECT_FALSE(e.run("Pause(\"10\")\nx=1"));
    EXPECT_FALSE(e.has("x"));
    EXPECT_FALSE(e.runner.running());
}

TEST(Runner, RunsThatDoNotStart) {
    Engine e;
    // An empty block, and a host with no window, both make run return false with nothing executed.
    EXPECT_FALSE(e.runner.run(ScriptBlock{}));
    e.host.window = false;
    EXPECT_FALSE(e.run("x=1"));
    EXPECT_FALSE(e.has("x"));
}

TEST(Runner, DeferredEntryScripts) {
    kvr::platform::RecordingMessageSink sink;
    struct Case {
        const char* text;
        bool deferred;
    };
    // MoveTo, Refresh and VideoPlay make a block need a deferred start, even inside an If whose
    // condition is false. A Refresh written inside a comment does not count.
    for (Case c : {Case{"x=1\nShow(\"a\")", false}, Case{"MoveTo(\"a\",\"1,2\")", true},
                   Case{"If (0) Then\nRefresh()\nEnd", true}, Case{"VideoPlay(\"v\")", true},
                   Case{"* Refresh()", false}}) {
        ScriptBlock block;
        compileScript(c.text, block, sink);
        EXPECT_EQ(ScriptRunner::needsDeferredStart(block), c.deferred) << c.text;
    }
}

TEST(Runner, EmptyConditionOpensNoLevel) {
    // The End after the empty If closes the If (1) instead, so the Else applies to the top level.
    Engine e;
    ScriptBlock block;
    block.append(makeLine(OP_IF, "1"));
    block.append(makeLine(OP_IF, ""));
    block.append(makeLine(OP_END));
    block.append(makeLine(OP_ELSE));
    block.append(makeLine(OP_ASSIGN, "y=1"));
    block.append(makeLine(OP_END));
    block.append(makeLine(OP_ASSIGN, "x=1"));
    EXPECT_TRUE(e.runner.run(block));
    // Neither y nor x is set, because the top-level Else ends the run before either assignment.
    EXPECT_FALSE(e.has("y") || e.has("x"));
}

TEST(Runner, ABlockChangedInPlaceRunsItsNewLines) {
    Engine e;
    ASSERT_TRUE(e.run("x=1\nFor i=1 To 2\nc=c+1\nNext i"));
    // Changes made to the stored block are used by the next run. x becomes 7, and the limit 4 adds
    // four passes to the earlier two, so c is 6.
    ScriptBlock& block = e.blocks.back();
    block.lines[0].argument = "x=7";
    block.lines[1].limit = "4";
    EXPECT_TRUE(e.runner.run(block));
    EXPECT_EQ(e.num("x"), 7);
    EXPECT_EQ(e.num("c"), 6);
    block.lines.pop_back();  // the loop loses its Next
    EXPECT_TRUE(e.runner.run(block));
    // With its Next removed, the loop brings up the missing-next question.
    EXPECT_EQ(e.messages().back(),
              "Script Error: Cannot find 'next' for identifier 'i'\nDo you want to continue?");
}

TEST(Runner, ANextOutsideTheEnclosingBodyIsNotFound) {
    // The loop over j sits in the body of the loop over i, which ends at "Next i": its own
    // Next lies beyond that body, so each pass of i misses it and the run ends the body there.
    Engine e;
    e.run("For i=1 To 2\nFor j=1 To 2\nNext i\nNext j\nafter=1");
    const std::vector<std::string> expected = {
        "Script Error: Cannot find 'next' for identifier 'j'\nDo you want to continue?",
        "Script Error: Cannot find 'next' for identifier 'j'\nDo you want to continue?",
        "Script Error: Unused next\nnext j",
    };
    // Each of the two passes of i asks about the missing Next of j, and the final Next j is then
    // reported as unused.
    EXPECT_EQ(e.messages(), expected);
    EXPECT_EQ(e.num("after"), 1);
    EXPECT_EQ(e.num("j"), 1);  // the start is assigned before its Next is looked for
}
