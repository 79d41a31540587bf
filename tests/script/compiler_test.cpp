/*
 * Tests the script compiler: compileLine turns one text line into a ScriptLine (opcode, object,
 * argument, limit, argument form) or reports a failure through a message sink. compileScript
 * splits a whole text into lines, compiles each into a ScriptBlock and checks that If/End and
 * For/Next balance. Cases pin both the fields of accepted lines and the exact wording of messages.
 * RecordingMessageSink stores each shown message so its text and buttons can be checked.
 */
#include "script/compiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message_box.h"

using namespace kvr::script;
using kvr::platform::RecordingMessageSink;

namespace {

// Collects the shown texts while checking that each message box has only an Ok button and an empty
// caption.
std::vector<std::string> texts(const RecordingMessageSink& sink) {
    std::vector<std::string> out;
    for (const auto& e : sink.entries()) {
        EXPECT_EQ(e.request.buttons, kvr::platform::Buttons::Ok);
        EXPECT_TRUE(e.request.caption.empty());
        out.push_back(e.request.text);
    }
    return out;
}

// Tails that If and For format errors append to their messages; the expected messages below
// include them in full.
const std::string kIfExample = "\nFormat is (example): If (i=1) Then";
const std::string kForExample = "\nFormat is (example): For i=1 To 5";

}  // namespace

TEST(CompileLine, ClassifiesStatements) {
    struct Case {
        const char* text;
        bool ok;
        int opcode;
        const char* object;
        const char* argument;
        const char* limit;
        int argForm;
    };
    // Comments keep their trimmed text in argument. For puts the start assignment in argument and
    // the bound in limit. If keeps the bracket content with inner spaces. A table command gets its
    // code as opcode and its quoted parts in object and argument by form; the second argument
    // keeps inner quotes, and Exit("1") ignores its extra argument.
    const Case cases[] = {
        {"* a comment", true, OP_COMMENT, "", "* a comment", "", 0},
        {"  *x  ", true, OP_COMMENT, "", "*x", "", 0},
        {"END", true, OP_END, "", "", "", 0},
        {"End", true, OP_END, "", "", "", 0},
        {"end", true, OP_END, "", "", "", 0},
        {"eLsE", true, OP_ELSE, "", "", "", 0},
        {"For i=1 To 5", true, OP_FOR, "", "i=1", "5", 0},
        {"For  k = 2*3  To  n+1 ", true, OP_FOR, "", "k = 2*3", "n+1", 0},
        {"For i=1 To infinity", true, OP_FOR, "", "i=1", "infinity", 0},
        {"Next i", true, OP_NEXT, "", "i", "", 0},
        {"Next    count  ", true, OP_NEXT, "", "count", "", 0},
        {"i=i+1", true, OP_ASSIGN, "", "i=i+1", "", 0},
        {"  a[3] = 2 ", true, OP_ASSIGN, "", "a[3] = 2", "", 0},
        {"name$='abc'", true, OP_ASSIGN, "", "name$='abc'", "", 0},
        {"x=Show(1)", true, OP_ASSIGN, "", "x=Show(1)", "", 0},
        {"If (i=1) Then", true, OP_IF, "", "i=1", "", 0},
        {"If (i=1)", true, OP_IF, "", "i=1", "", 0},
        {"if(x>2)", true, OP_IF, "", "x>2", "", 0},
        {"If(x>2)", true, OP_IF, "", "x>2", "", 0},
        {"IF (x>2) THEN", true, OP_IF, "", "x>2", "", 0},
        {"If ( (a=1) & (b<2) ) Then", true, OP_IF, "", " (a=1) & (b<2) ", "", 0},
        {"Show(\"Stop=1\")", true, 1, "Stop=1", "", "", 1},
        {"Message(\"T\",\"a \"b\" c\")", true, 30, "T", "a \"b\" c", "", 2},
        {"LoadText(\"EditBox\",\"STRING:Link$\")", true, 79, "EditBox", "STRING:Link$", "", 2},
        {"Message( \" T \" ; \" x \" )", true, 30, " T ", " x ", "", 2},
        {"Exit()", true, 12, "", "", "", 0},
        {"Exit(\"1\")", true, 12, "", "", "", 0},
        {"SONGLISTRND()", true, 69, "", "", "", 0},
        {"RunKVP(\"a\",\"b\")", true, 5, "a", "b", "", 2},
        {"Page(\"Intro\")", true, 11, "Intro", "", "", 1},
        {"", false, 0, "", "", "", 0},
        {" \t\r\n", false, 0, "", "", "", 0},
    };
    for (const Case& c : cases) {
        RecordingMessageSink sink;
        ScriptLine line;
        // A fresh sink and line for each case, so one case's message or fields cannot leak into
        // the next.
        EXPECT_EQ(compileLine(c.text, line, sink), c.ok) << c.text;
        EXPECT_TRUE(sink.entries().empty()) << c.text;
        EXPECT_EQ(line.opcode, c.opcode) << c.text;
        EXPECT_EQ(line.object, c.object) << c.text;
        EXPECT_EQ(line.argument, c.argument) << c.text;
        EXPECT_EQ(line.limit, c.limit) << c.text;
        EXPECT_EQ(line.argForm, c.argForm) << c.text;
    }
}

TEST(CompileLine, MessagesOfFailedLines) {
    struct Case {
        std::string text;
        std::string message;  // empty: shown message starts with `prefix`
        std::string prefix;
    };
    // Each message ends with a newline and the line as typed. "Unknown function" is followed by
    // the lowered text before '(', which is empty without parentheses (End If, Exit, Next) and
    // "show " with its space for Show ("x").
    const Case cases[] = {
        {"End If", "Unknown function \nEnd If", ""},
        {"Exit", "Unknown function \nExit", ""},
        {"Next", "Unknown function \nNext", ""},
        {"Show (\"x\")", "Unknown function show \nShow (\"x\")", ""},
        {"Frobnicate(\"x\")", "Unknown function frobnicate\nFrobnicate(\"x\")", ""},
        {"Hide()", "Missing ' \" ' before first argument: Command(\"Object\"...\nHide()", ""},
        {"Hide(\"x)", "Missing ' \" ' after the first argument: Command(\"Object\"...\nHide(\"x)",
         ""},
        {"Run(\"x\")",
         "This command needs another argument\n Command(\"ObjName\",\"Argument\")\nRun(\"x\")", ""},
        {"Message(\"a\",\"b)",
         "This command needs another argument\n "
         "Command(\"ObjName\",\"Argument\")\nMessage(\"a\",\"b)",
         ""},
        {"For i=1 to 5", "Expecting 'To'" + kForExample, ""},
        {"For i=1 To5", "Incorrect command format" + kForExample, ""},
        {"If x>1 Then", "If command - missing left bracket." + kIfExample, ""},
        // "=" before any "(" makes it an assignment first.
        {"If i=1 Then", "", "Syntax Error - Operand missing"},
        {"If (i=1 Then", "If command - missing right bracket." + kIfExample, ""},
        {"If (1+*2) Then", "Incorrect command format" + kIfExample, ""},
        {"If (1+*2)", "Syntax Error \n1+* ?????", ""},
        {"x=(1+2", "Unmatched braces '()'  Expected ')'\nx=(1+2 ?????", ""},
        {"x=x+*3", "Syntax Error \nx=x+* ?????", ""},
        {"For i=1+*2 To 5", "Syntax Error \ni=1+* ?????", ""},
        {"For i=1 To 5+*2", "Syntax Error \n5+* ?????", ""},
        {"FOR i=1 TO 5", "", "Syntax Error - Operand missing"},
        {"s$=\"abc\"", "", " Error:You are trying to mix string and non-string variables."},
        // The last ")" ends the condition, so a command after Then becomes part of it.
        {"If (a=1) Then Show(\"x\")", "", "Unmatched braces '()'"},
    };
    for (const Case& c : cases) {
        RecordingMessageSink sink;
        ScriptLine line;
        EXPECT_FALSE(compileLine(c.text, line, sink)) << c.text;
        auto shown = texts(sink);
        // A failed line shows exactly one message.
        ASSERT_EQ(shown.size(), 1u) << c.text;
        if (!c.message.empty())
            EXPECT_EQ(shown[0], c.message) << c.text;
        else
            EXPECT_EQ(shown[0].rfind(c.prefix, 0), 0u) << c.text << " -> " << shown[0];
    }
}

TEST(CompileLine, ErrorTextBelongsToTheLine) {
    RecordingMessageSink sink;
    ScriptLine line;
    EXPECT_FALSE(compileLine("Nope()", line, sink));
    // errorText holds only the message, without the newline and the echoed line.
    EXPECT_EQ(line.errorText, "Unknown function nope");
    EXPECT_TRUE(compileLine("Show(\"a\")", line, sink));
    // A successful compile clears errorText left by the earlier failure, so one ScriptLine can be
    // reused.
    EXPECT_TRUE(line.errorText.empty());
    // A form-1 command keeps what `argument` held; untrimmed text is split as passed in.
    line.argument = "kept";
    EXPECT_TRUE(compileLine("  Hide(\"b\")  ", line, sink));
    EXPECT_EQ(line.object, "b");
    EXPECT_EQ(line.argument, "kept");
}

TEST(CompileScript, EmptyTextsGiveEmptyBlocks) {
    for (const char* text : {"", "\r\n", "  \n\t\n\r\n   "}) {
        RecordingMessageSink sink;
        ScriptBlock block;
        block.append(ScriptLine{});
        // Blank or whitespace-only texts succeed with an empty block, and the line placed there
        // beforehand is gone, so compiling replaces the block's contents.
        EXPECT_TRUE(compileScript(text, block, sink));
        EXPECT_TRUE(block.empty());
        EXPECT_TRUE(sink.entries().empty());
    }
}

TEST(CompileScript, CutsLinesAtCrLfAndLfOnly) {
    RecordingMessageSink sink;
    ScriptBlock block;
    // A lone \r does not end a line, so "* a\rb" stays one comment. The empty line between the two
    // \r\n is dropped, and "  e=5" loses its leading spaces, leaving 4 lines.
    EXPECT_TRUE(compileScript("* a\rb\nc=3\r\n\r\nd=4\n  e=5", block, sink));
    ASSERT_EQ(block.size(), 4u);
    EXPECT_EQ(block.lines[0].argument, "* a\rb");
    EXPECT_EQ(block.lines[1].argument, "c=3");
    EXPECT_EQ(block.lines[2].argument, "d=4");
    EXPECT_EQ(block.lines[3].argument, "e=5");
}

TEST(CompileScript, FailedLinesBecomeComments) {
    RecordingMessageSink sink;
    ScriptBlock block;
    // One bad line makes the whole compile return false, but compilation goes on. The block still
    // holds one entry per line, with the failed line turned into a comment prefixed "** Error ".
    EXPECT_FALSE(compileScript("x=1\nBogus()\ny=2", block, sink));
    ASSERT_EQ(block.size(), 3u);
    EXPECT_EQ(block.lines[1].opcode, OP_COMMENT);
    EXPECT_EQ(block.lines[1].argument, "** Error Bogus()");
    EXPECT_EQ(texts(sink), std::vector<std::string>{"Unknown function bogus\nBogus()"});
}

TEST(CompileScript, BlockBalance) {
    const std::string moreIf = "Expected 'End' \nYou have more 'If' than 'End' commands.";
    const std::string moreEnd = "Expected 'If' \nYou have more 'End' than 'If' commands.";
    const std::string moreFor = "Expected 'Next' \nYou have more 'For' than 'Next' commands.";
    const std::string moreNext = "Expected 'For' \nYou have more 'Next' than 'For' commands.";
    struct Case {
        const char* text;
        bool ok;
        size_t lines;
        std::vector<std::string> messages;
    };
    // Nesting is counted, so two Ifs with one End leave one If open. The expected line counts
    // include lines that failed to compile, since they stay in the block as comments.
    const std::vector<Case> cases = {
        {"If (a=1) Then\nIf (b=1) Then\nx=1\nEnd", false, 4, {moreIf}},
        {"x=1\nEnd", false, 2, {moreEnd}},
        {"For i=1 To 3\nx=1", false, 2, {moreFor}},
        {"Next i", false, 1, {moreNext}},
        // Only the first check that applies speaks.
        {"If (1) Then\nFor i=1 To 2", false, 2, {moreIf}},
        // The End of a failed If and the Next of a failed For cause no second message.
        {"If (1+*2)\nx=1\nEnd", false, 3, {"Syntax Error \n1+* ?????"}},
        {"For i=1 to 3\nx=1\nNext i", false, 3, {"Expecting 'To'" + kForExample}},
        {"For i=1+*2 To 3\nNext i", false, 2, {"Syntax Error \ni=1+* ?????"}},
        {"If (1) Then\nFor i=1 To 2\nNext i\nElse\nEnd", true, 5, {}},
    };
    for (const Case& c : cases) {
        RecordingMessageSink sink;
        ScriptBlock block;
        // In the last case, Else needs no partner and a For/Next nested inside If balances, so the
        // compile succeeds silently.
        EXPECT_EQ(compileScript(c.text, block, sink), c.ok) << c.text;
        EXPECT_EQ(block.size(), c.lines) << c.text;
        EXPECT_EQ(texts(sink), c.messages) << c.text;
    }
}

TEST(CompileScript, RecompilingReplacesTheBlock) {
    RecordingMessageSink sink;
    ScriptBlock block;
    ASSERT_TRUE(compileScript("a=1\nb=2", block, sink));
    // Compiling into a used block leaves only the new text's lines, here just c=3.
    ASSERT_TRUE(compileScript("c=3", block, sink));
    ASSERT_EQ(block.size(), 1u);
    EXPECT_EQ(block.lines[0].argument, "c=3");
}
