#include "script/decompiler.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/message_box.h"
#include "script/command_table.h"
#include "script/compiler.h"

using namespace kvr::script;
using kvr::platform::RecordingMessageSink;

TEST(Decompiler, CompiledScriptsRoundTrip) {
    const char* script =
        "* Intro page\r\n"
        "count=0\r\n"
        "name$='it\\'s'\r\n"
        "If ( (a=1) & (b$<>'x') ) Then\r\n"
        "For i=1 To n+1\r\n"
        "a[i]=i*2\r\n"
        "Next i\r\n"
        "Else\r\n"
        "For k=10 To infinity\r\n"
        "Break()\r\n"
        "Next k\r\n"
        "End\r\n"
        "Message(\"Title\",\"He said \"hi\", twice\")\r\n"
        "Show(\"name$\")\r\n"
        "Exit()\r\n"
        "** Error Bogus()";
    RecordingMessageSink sink;
    ScriptBlock block;
    ASSERT_TRUE(compileScript(script, block, sink));
    std::string text = decompileBlock(block);
    EXPECT_EQ(text, script);
    ScriptBlock again;
    ASSERT_TRUE(compileScript(text, again, sink));
    EXPECT_EQ(again, block);
    for (const ScriptLine& line : block.lines)
        EXPECT_TRUE(lineRoundTrips(line)) << decompileLine(line);
}

TEST(Decompiler, EveryCommandRoundTrips) {
    for (const CommandEntry& e : commandTable()) {
        ScriptLine line;
        line.opcode = e.code;
        line.argForm = e.argForm;
        // The object is filled for argForm 1 and above and the argument only for argForm 2, so
        // each command gets exactly the fields its form carries.
        if (e.argForm >= 1) line.object = "obj[1]";
        if (e.argForm == 2) line.argument = "a, \"b\" $c";
        EXPECT_TRUE(lineRoundTrips(line)) << decompileLine(line);
    }
}

TEST(Decompiler, LinesWithoutSourceAreFlagged) {
    ScriptLine unknown;
    unknown.opcode = 150;
    EXPECT_EQ(decompileLine(unknown), "* opcode 150 has no command");
    EXPECT_FALSE(lineRoundTrips(unknown));

    ScriptLine quoted;
    quoted.opcode = 1;
    quoted.argForm = 1;
    quoted.object = "a\"b";
    EXPECT_FALSE(lineRoundTrips(quoted));

    ScriptLine comment;
    comment.opcode = OP_COMMENT;
    comment.argument = "no star";
    EXPECT_EQ(decompileLine(comment), "*no star");
    EXPECT_FALSE(lineRoundTrips(comment));

    // Reserved fields do not matter.
    ScriptLine reserved;
    reserved.opcode = OP_END;
    reserved.spare = "x";
    reserved.spareInt = 7;
    EXPECT_TRUE(lineRoundTrips(reserved));
}
