// Starting programs: the option words in front of the parameters, and what a launch asks of the
// platform.
#include "shell/program_launcher.h"

#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "platform/services.h"

using namespace kvr;
using namespace kvr::shell;

TEST(ProgramLauncher, OptionWordsTable) {
    struct Case {
        const char* text;
        bool wait, hide;
        int placement, limit;
        const char* parameters;
    };
    const Case cases[] = {
        {"readme.txt", false, false, 0, -1, "readme.txt"},
        {"WAIT,HIDE -x file", true, true, 0, -1, "-x file"},
        {"wait", true, false, 0, -1, ""},
        {"TOPMOST(3000) a b", false, false, 2, 3000, "a b"},
        {"TOP,WAIT x", true, false, 1, -1, "x"},
        {"WAIT,bogus,HIDE x", true, true, 0, -1, "x"},
        {"TOP(12x) y", false, false, 1, -1, "y"},
    };
    for (const Case& c : cases) {
        const ProgramOptions o = parseProgramOptions(c.text);
        EXPECT_EQ(o.wait, c.wait) << c.text;
        EXPECT_EQ(o.hide, c.hide) << c.text;
        EXPECT_EQ(o.placement, c.placement) << c.text;
        EXPECT_EQ(o.waitLimitMs, c.limit) << c.text;
        EXPECT_EQ(o.parameters, c.parameters) << c.text;
    }
    EXPECT_EQ(splitParameters(R"(-o "out file.txt"  in.txt "")"),
              (std::vector<std::string>{"-o", "out file.txt", "in.txt", ""}));
}

namespace {

struct FakeLauncher : platform::ProcessLauncher {
    std::vector<platform::LaunchRequest> requests;
    bool start = true;
    platform::LaunchResult launch(const platform::LaunchRequest& r) override {
        requests.push_back(r);
        platform::LaunchResult result;
        result.started = start;
        result.exitCode = 42;
        result.error = start ? "" : "No such file or directory";
        return result;
    }
};

}  // namespace

TEST(ProgramLauncher, RunsWaitsOpensAndReportsFailures) {
    FakeLauncher processes;
    platform::RecordingMessageSink messages;
    ProgramLauncher launcher(LauncherServices{processes, messages, nullptr, nullptr, "/opt/kvr"});

    EXPECT_EQ(launcher.launch("/bin/tool", "WAIT -v", kLaunchProgram), 42);
    ASSERT_EQ(processes.requests.size(), 1u);
    EXPECT_EQ(processes.requests[0].program, "/bin/tool");
    EXPECT_EQ(processes.requests[0].workingFolder, "/bin");
    EXPECT_EQ(processes.requests[0].arguments, std::vector<std::string>{"-v"});
    EXPECT_EQ(launcher.launch("/bin/tool", "-v", kLaunchProgram), 0);  // not waited for

    EXPECT_EQ(launcher.launch("game.kvp", "NEW_WINDOW,Intro", kLaunchPlayer), 0);
    EXPECT_EQ(processes.requests.back().program, "/opt/kvr");
    EXPECT_EQ(processes.requests.back().arguments,
              (std::vector<std::string>{"game.kvp", "ECPA|SA:NEW_WINDOW,Intro"}));

    // A document that does not exist is reported, and nothing starts.
    const size_t before = processes.requests.size();
    launcher.launch("/no/such/file.pdf", "", kLaunchOpen);
    EXPECT_EQ(processes.requests.size(), before);
    ASSERT_FALSE(messages.entries().empty());
    EXPECT_EQ(messages.entries().back().request.text,
              "The specified file was not found.\n/no/such/file.pdf");

    processes.start = false;
    EXPECT_EQ(launcher.launch("/bin/missing", "WAIT", kLaunchProgram), 0);
    EXPECT_EQ(messages.entries().back().request.caption, "Error");
}
