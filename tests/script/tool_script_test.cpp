// End-to-end: kvrtool script and kvrtool decompile as a user runs them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "document/writer/project_writer.h"
#include "platform/message_box.h"
#include "script/compiler.h"

namespace {

// Returns all standard output of the shell command, read in 4096-byte chunks until end of stream;
// standard error is not captured, and a failed popen gives an empty string.
std::string capture(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Binary mode keeps CRLF line endings in the content exactly as given.
std::string tempFile(const std::string& name, const std::string& content) {
    auto path = std::filesystem::temp_directory_path() / ("kvr_tool_script_" + name);
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

// The script file is deleted before parsing, so it goes even when the output is not JSON and parse
// throws, failing the test.
nlohmann::json runTool(const std::string& name, const std::string& script,
                       const std::string& options = "") {
    std::string path = tempFile(name, script);
    std::string out = capture(std::string(KVRTOOL) + " script " + path + " " + options);
    std::filesystem::remove(path);
    return nlohmann::json::parse(out);
}

}  // namespace

TEST(ToolScript, RunsAndDumpsVariablesInStoreOrder) {
    // x ends at 0+1+2+3 = 6 and i keeps its last value 3; the order x, i, s$, h is the order of
    // first assignment.
    auto out =
        runTool("vars", "x=0\r\nFor i=1 To 3\r\nx=x+i\r\nNext i\r\ns$='ab'+'c'\r\nh=0.5\r\n");
    EXPECT_EQ(out["compiled"], true);
    EXPECT_EQ(out["messages"], nlohmann::json::array());
    auto expected = nlohmann::json::parse(R"J([
        {"name":"x","number":6,"text":""},
        {"name":"i","number":3,"text":""},
        {"name":"s$","number":1e-99,"text":"abc"},
        {"name":"h","number":0.5,"text":""}])J");
    EXPECT_EQ(out["variables"], expected);
}

TEST(ToolScript, EightBitTextBecomesUtf8) {
    // CP1252 text (as stored projects hold it) is converted; text that is UTF-8 already is kept.
    auto out = runTool("text", "a$='caf\xe9 \x80'\nb$='caf\xc3\xa9'");
    // Byte 0x80 becomes U+20AC, the euro sign, which is where CP1252 and Latin-1 differ.
    EXPECT_EQ(out["variables"][0]["text"], "caf\u00e9 \u20ac");
    EXPECT_EQ(out["variables"][1]["text"], "caf\u00e9");
}

TEST(ToolScript, MessagesInTheOrderRaised) {
    auto out = runTool("messages", "Bogus()\nNext j\nx=(1");
    EXPECT_EQ(out["compiled"], false);
    // The third line's unmatched brace comes before both complaints about the second line's Next,
    // so messages follow the order the checks fire, not source line order.
    auto expected = nlohmann::json::parse(R"J([
        {"text":"Unknown function bogus\nBogus()","buttons":"OK"},
        {"text":"Unmatched braces '()'  Expected ')'\nx=(1 ?????","buttons":"OK"},
        {"text":"Expected 'For' \nYou have more 'Next' than 'For' commands.","buttons":"OK"},
        {"text":"Script Error: Unused next\nnext j","buttons":"OK"}])J");
    EXPECT_EQ(out["messages"], expected);
}

TEST(ToolScript, QuestionsAnsweredYesOrNo) {
    const std::string script = "For k=1 To 2\nx=1\nNext q\n";
    // The default answer and an explicit No must both yield the single YesNo message and leave
    // only k.
    for (const char* answer : {"", "--answer No"}) {
        auto out = runTool("question", script, answer);
        ASSERT_EQ(out["messages"].size(), 1u) << answer;
        EXPECT_EQ(out["messages"][0]["text"],
                  "Script Error: Cannot find 'next' for identifier 'k'\nDo you want to continue?");
        EXPECT_EQ(out["messages"][0]["buttons"], "YesNo");
        EXPECT_EQ(out["variables"].size(), 1u);  // only k: nothing after the For ran
    }
}

TEST(ToolScript, ReadsStandardInputAndRejectsBadUse) {
    // The "-" path reads the script from standard input; b = 2*3 = 6 is the second variable.
    auto out = nlohmann::json::parse(
        capture("printf 'a=2\\nb=a*3' | " + std::string(KVRTOOL) + " script -"));
    EXPECT_EQ(out["variables"][1]["number"], 6);
    // A missing file and an --answer value of Maybe must both give a nonzero exit status.
    EXPECT_NE(std::system((std::string(KVRTOOL) + " script /nonexistent/file 2>/dev/null").c_str()),
              0);
    EXPECT_NE(
        std::system((std::string(KVRTOOL) + " script a.txt --answer Maybe 2>/dev/null").c_str()),
        0);
}

TEST(ToolDecompile, ProjectScriptsRoundTrip) {
    using namespace kvr;
    const std::string enter =
        "* start\r\nIf (a=1) Then\r\nShow(\"Btn\")\r\nElse\r\nMessage(\"T\",\"a \"q\" b\")\r\nEnd";
    const std::string click = "For i=1 To 10\r\nn=n+i\r\nNext i";
    platform::RecordingMessageSink sink;
    document::Project project;
    document::Page page;
    page.pageName = "Intro";
    ASSERT_TRUE(script::compileScript(enter, page.enterScript, sink));
    document::ObjectRecord object;
    object.name = "Btn";
    ASSERT_TRUE(script::compileScript(click, object.script, sink));
    page.objects.push_back(object);
    project.pages.push_back(page);
    auto bytes = document::writer::writeProject(project);
    std::string path = tempFile("project.kvp", std::string(bytes.begin(), bytes.end()));
    std::string out = capture(std::string(KVRTOOL) + " decompile " + path);
    std::filesystem::remove(path);
    // Scripts print under "*** page" headers naming the page and, for object scripts, the object,
    // each header and script followed by CRLF.
    EXPECT_EQ(out, "*** page \"Intro\" enterScript\r\n" + enter +
                       "\r\n*** page \"Intro\" object \"Btn\" script\r\n" + click + "\r\n");

    // A bare stored block.
    document::writer::ArchiveWriter writer;
    document::writer::writeScriptBlock(writer, page.enterScript);
    path = tempFile("block.bin", std::string(writer.bytes().begin(), writer.bytes().end()));
    out = capture(std::string(KVRTOOL) + " decompile " + path);
    std::filesystem::remove(path);
    EXPECT_EQ(out, enter + "\r\n");
    script::ScriptBlock again;
    // Recompiling the printed text must give a block equal to the stored one, closing the round
    // trip.
    ASSERT_TRUE(script::compileScript(out, again, sink));
    EXPECT_EQ(again, page.enterScript);
}
