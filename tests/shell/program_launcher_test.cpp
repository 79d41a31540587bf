// Starting programs: the option words in front of the parameters, and what a launch asks of the
// platform.
#include "shell/program_launcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/message_box.h"
#include "platform/services.h"
#include "platform/settings_store.h"

using namespace kvr;
using namespace kvr::shell;

// A first word made only of options is removed. Options are separated by commas, matched in any
// case, and unknown ones are skipped. TOP gives placement 1 and TOPMOST 2. A number in brackets
// sets the wait limit in milliseconds, and a bracket that does not parse, such as "12x", leaves
// -1. A first word with no option in it, as in "readme.txt", stays in the parameters.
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
    // Blanks split the text and double quotes group it. A run of blanks gives no empty item, but
    // an empty quoted pair gives one empty argument.
    EXPECT_EQ(splitParameters(R"(-o "out file.txt"  in.txt "")"),
              (std::vector<std::string>{"-o", "out file.txt", "in.txt", ""}));
}

namespace {

// Records every request and answers with exit code 42. A waited launch therefore returns 42 while
// an unwaited one returns 0. Setting `start` to false makes every launch fail with an error text.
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
    // "/opt/kvr" is the program used for player launches below, and the empty last field means no
    // Windows runner.
    ProgramLauncher launcher(
        LauncherServices{processes, messages, nullptr, nullptr, "/opt/kvr", ""});

    // WAIT makes launch return the process's exit code. The option word is not passed on, and the
    // working folder is the program's own folder.
    EXPECT_EQ(launcher.launch("/bin/tool", "WAIT -v", kLaunchProgram), 42);
    ASSERT_EQ(processes.requests.size(), 1u);
    EXPECT_EQ(processes.requests[0].program, "/bin/tool");
    EXPECT_EQ(processes.requests[0].workingFolder, "/bin");
    EXPECT_EQ(processes.requests[0].arguments, std::vector<std::string>{"-v"});
    EXPECT_EQ(launcher.launch("/bin/tool", "-v", kLaunchProgram), 0);  // not waited for

    // A player launch starts the "/opt/kvr" program with the file, then one argument that is
    // "ECPA|SA:" followed by the parameter text, option words included.
    EXPECT_EQ(launcher.launch("game.kvp", "NEW_WINDOW,Intro", kLaunchPlayer), 0);
    EXPECT_EQ(processes.requests.back().program, "/opt/kvr");
    EXPECT_EQ(processes.requests.back().arguments,
              (std::vector<std::string>{"game.kvp", "ECPA|SA:NEW_WINDOW,Intro"}));

    // A document that does not exist is reported, and nothing starts.
    const size_t before = processes.requests.size();
    // For kLaunchOpen the file's existence is checked before anything starts.
    launcher.launch("/no/such/file.pdf", "", kLaunchOpen);
    EXPECT_EQ(processes.requests.size(), before);
    ASSERT_FALSE(messages.entries().empty());
    EXPECT_EQ(messages.entries().back().request.text,
              "The specified file was not found.\n/no/such/file.pdf");

    processes.start = false;
    // A start that fails returns 0 even with WAIT, and reports through a message titled "Error".
    EXPECT_EQ(launcher.launch("/bin/missing", "WAIT", kLaunchProgram), 0);
    EXPECT_EQ(messages.entries().back().request.caption, "Error");
}

// Only the extension of the last path part counts, in any case, so "/a.exe/tool" is not a Windows
// program.
TEST(ProgramLauncher, WindowsProgramsRunThroughTheRunnerOrSayWhyNot) {
    EXPECT_TRUE(isWindowsProgram("setup.EXE"));
    EXPECT_TRUE(isWindowsProgram("/a/b/go.bat"));
    EXPECT_TRUE(isWindowsProgram("x.com"));
    EXPECT_FALSE(isWindowsProgram("/usr/bin/tool"));
    EXPECT_FALSE(isWindowsProgram("/a.exe/tool"));

    // Real files are needed because existence is checked before the runner is used.
    const std::string exe = ::testing::TempDir() + "kvr_launcher_game.exe";
    const std::string bat = ::testing::TempDir() + "kvr_launcher_go.bat";
    std::ofstream(exe) << "MZ";
    std::ofstream(bat) << "echo";

    FakeLauncher processes;
    platform::RecordingMessageSink messages;
    // Without a runner nothing starts and the message names the program.
    ProgramLauncher without(
        LauncherServices{processes, messages, nullptr, nullptr, "/opt/kvr", ""});
    EXPECT_EQ(without.launch(exe, "WAIT -x", kLaunchProgram), 0);
    EXPECT_TRUE(processes.requests.empty());
    ASSERT_EQ(messages.entries().size(), 1u);
    EXPECT_NE(messages.entries()[0].request.text.find(exe), std::string::npos);
    // The message names both the program and the "WindowsRunner" setting.
    EXPECT_NE(messages.entries()[0].request.text.find("WindowsRunner"), std::string::npos);
    EXPECT_EQ(messages.entries()[0].request.caption, "Error");

    ProgramLauncher with(
        LauncherServices{processes, messages, nullptr, nullptr, "/opt/kvr", "wine --quiet"});
    EXPECT_EQ(with.launch(exe, "WAIT -x", kLaunchProgram), 42);
    ASSERT_EQ(processes.requests.size(), 1u);
    EXPECT_EQ(processes.requests[0].program, "wine");
    EXPECT_EQ(processes.requests[0].arguments, (std::vector<std::string>{"--quiet", exe, "-x"}));
    // A .bat file runs through "cmd /C" under the runner.
    with.launch(bat, "a b", kLaunchProgram);
    EXPECT_EQ(processes.requests.back().arguments,
              (std::vector<std::string>{"--quiet", "cmd", "/C", bat, "a", "b"}));

    // A Windows program that does not exist is reported even with a runner.
    const size_t boxes = messages.entries().size();
    EXPECT_EQ(with.launch("/no/such/setup.exe", "", kLaunchProgram), 0);
    // The count stays at the two launches above, so the missing file started nothing.
    EXPECT_EQ(processes.requests.size(), 2u);
    ASSERT_EQ(messages.entries().size(), boxes + 1);
    EXPECT_EQ(messages.entries().back().request.text,
              "The system cannot find the file specified.\n/no/such/setup.exe");

    // The runner comes from kRunnerSection/kRunnerKey with blanks trimmed, and is empty when unset
    // or when there is no store.
    platform::MemorySettingsStore settings;
    EXPECT_EQ(windowsRunner(&settings), "");
    settings.setString(kRunnerSection, kRunnerKey, " wine64 ");
    EXPECT_EQ(windowsRunner(&settings), "wine64");
    EXPECT_EQ(windowsRunner(nullptr), "");
    std::remove(exe.c_str());
    std::remove(bat.c_str());
}

TEST(ProgramLauncher, WhatCannotStartIsDiagnosedOnce) {
    const std::string exe = ::testing::TempDir() + "kvr_launcher_diag.exe";
    std::ofstream(exe) << "MZ";
    char* buffer = nullptr;
    size_t size = 0;
    // The event log writes into this memory stream; buffer and size become valid once the stream
    // is closed below.
    std::FILE* out = ::open_memstream(&buffer, &size);
    {
        platform::EventLog log(out);
        FakeLauncher processes;
        platform::RecordingMessageSink messages;
        LauncherServices services{processes, messages, nullptr, nullptr, "/opt/kvr", ""};
        services.log = &log;
        ProgramLauncher launcher(services);
        // A Windows program with no runner is logged as a "component" diagnostic.
        launcher.launch(exe, "", kLaunchProgram);  // no runner for Windows programs
        // The repeat must add nothing; the count of three below proves it.
        launcher.launch(exe, "", kLaunchProgram);  // the same program: not again
        // A missing document and a program that fails to start are both logged as "missing_file".
        launcher.launch("/no/such/manual.pdf", "", kLaunchOpen);
        processes.start = false;
        launcher.launch("/no/such/tool", "", kLaunchProgram);
    }
    std::fclose(out);
    const std::string logged(buffer, size);
    std::free(buffer);
    std::remove(exe.c_str());
    const std::vector<std::string> expected = {
        R"("kind":"component","subject":")" + exe + R"(","detail":"a Windows program, and no)",
        R"("kind":"missing_file","subject":"/no/such/manual.pdf")",
        R"("kind":"missing_file","subject":"/no/such/tool")",
    };
    // Each search starts where the previous part was found, so the order of the entries is checked
    // too.
    size_t at = 0;
    for (const std::string& part : expected) {
        const size_t found = logged.find(part, at);
        EXPECT_NE(found, std::string::npos) << part << "\nin\n" << logged;
        if (found != std::string::npos) at = found;
    }
    size_t count = 0;
    for (size_t p = logged.find("\"diagnostic\""); p != std::string::npos;
         p = logged.find("\"diagnostic\"", p + 1))
        ++count;
    EXPECT_EQ(count, 3u);
}
