// The real kvrplayer, headless, driven by a session script: the JSON log a person's view of the
// run produces, snapshots, and the one clear message of each kind of bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "document/kinds.h"
#include "document/writer/project_writer.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// One player process: its exit status, its stdout and stderr text, and the stdout lines that parse
// as JSON, in order.
struct PlayerRun {
    int exitCode = -1;
    std::vector<json> events;
    std::string out, err;
};

// Each test gets its own temporary folder. run() passes its config and run subfolders as
// XDG_CONFIG_HOME and XDG_RUNTIME_DIR.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kvr-player-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        fs::create_directories(dir_ / "config");
        fs::create_directories(dir_ / "run");
        // Replaces the run folder's permissions with owner-only access, as XDG runtime directories
        // are expected to have.
        fs::permissions(dir_ / "run", fs::perms::owner_all);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Two pages that differ in colour, each setting score to 42 on entry, so tests can tell which
    // page was entered.
    void writeProject(const std::string& name) {
        kvr::document::Project p;
        p.settings.title = "Headless Demo";
        p.settings.windowWidth = 64;
        p.settings.windowHeight = 48;
        for (auto [pageName, colour] : {std::pair{"One", 0x0000FFu}, std::pair{"Two", 0x00FF00u}}) {
            kvr::document::Page page;
            page.pageName = pageName;
            page.backgroundColor = colour;
            kvr::script::ScriptLine line;
            line.opcode = kvr::script::OP_ASSIGN;
            line.argument = "score=42";
            page.enterScript.append(line);
            p.pages.push_back(page);
        }
        auto bytes = kvr::document::writer::writeProject(p);
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    PlayerRun run(const std::string& args) {
        // Runs through the shell inside the test folder, with output redirected to files there;
        // args is pasted unquoted, so it may hold several options.
        std::string cmd = "cd '" + dir_.string() + "' && XDG_CONFIG_HOME='" +
                          (dir_ / "config").string() + "' XDG_RUNTIME_DIR='" +
                          (dir_ / "run").string() + "' '" KVR_PLAYER_PATH "' " + args +
                          " > out.txt 2> err.txt";
        PlayerRun r;
        int status = std::system(cmd.c_str());
        // A process ended by a signal is reported as -1.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = read("out.txt");
        r.err = read("err.txt");
        std::istringstream lines(r.out);
        std::string line;
        // Non-JSON lines are skipped: parse with exceptions turned off returns a discarded value
        // instead of throwing.
        while (std::getline(lines, line))
            if (json e = json::parse(line, nullptr, false); !e.is_discarded())
                r.events.push_back(e);
        return r;
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void writeText(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // Returns the first event of that kind, optionally also requiring key to equal value as a
    // string; null if none matches.
    static const json* find(const PlayerRun& r, const std::string& event,
                            const std::string& key = {}, const std::string& value = {}) {
        for (const json& e : r.events)
            if (e["event"] == event && (key.empty() || (e.contains(key) && e[key] == value)))
                return &e;
        return nullptr;
    }

    fs::path dir_;
};

}  // namespace

TEST_F(PlayerTest, SessionLogsWhatAPersonSees) {
    writeProject("game.kvp");
    // The start step names page Two after the project. Escape then closes the player, so the click
    // on the sixth line finds it closed.
    writeText("session.txt",
              "start game.kvp ECPA|SA:Two\n"
              "wait 1000\n"
              "snapshot shot.png\n"
              "vars\n"
              "key Escape\n"
              "click 1 1\n");
    PlayerRun r = run("--headless --session session.txt");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json* shown = find(r, "window", "change", "shown");
    ASSERT_TRUE(shown) << r.out;
    // Times follow the session's waits: the window is shown at 0, and the snapshot is taken at
    // 1000 after "wait 1000".
    EXPECT_EQ((*shown)["t"], 0);
    EXPECT_EQ((*shown)["title"], "Headless Demo");
    EXPECT_EQ((*shown)["width"], 64);
    const json* page = find(r, "page_enter");
    ASSERT_TRUE(page);
    EXPECT_EQ((*page)["page"], "Two");
    const json* snap = find(r, "snapshot");
    ASSERT_TRUE(snap);
    EXPECT_EQ((*snap)["t"], 1000);
    EXPECT_EQ((*snap)["width"], 64);
    EXPECT_TRUE(fs::file_size(dir_ / "shot.png") > 0);
    const json* vars = find(r, "vars");
    ASSERT_TRUE(vars);
    bool sawCount = false, sawScore = false;
    for (const json& v : (*vars)["variables"]) {
        // The page selector is not counted, so the project name alone makes the count 1.
        if (v["name"] == "CmdLineParam$[0]") sawCount = v["text"] == "1";
        if (v["name"] == "score") sawScore = v["number"] == 42;
    }
    EXPECT_TRUE(sawCount) << vars->dump();
    EXPECT_TRUE(sawScore) << vars->dump();
    ASSERT_TRUE(find(r, "window", "change", "close"));
    const json& last = r.events.back();
    EXPECT_EQ(last["event"], "session_end");
    EXPECT_EQ(last["running"], false);
    // A step after closing is reported on stderr with its line number, yet the exit code stays 0.
    EXPECT_NE(r.err.find("session line 6: the player has closed"), std::string::npos);
}

TEST_F(PlayerTest, BadSessionLineGivesOneMessageWithItsNumber) {
    writeText("bad.txt", "start game.kvp\nwait 10\nclik 3 4\n");
    PlayerRun r = run("--headless --session bad.txt");
    // A malformed session exits with 2, names the file and line of the bad step, and logs no
    // events at all.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("bad.txt:3: unknown step 'clik'"), std::string::npos) << r.err;
    EXPECT_TRUE(r.events.empty());
}

TEST_F(PlayerTest, UnreadableProjectsGiveOneClearMessage) {
    writeText("notes.kvp", "this is not a project");
    for (const char* name : {"missing.kvp", "notes.kvp"}) {
        PlayerRun r = run(std::string("--headless ") + name);
        // A missing file and a non-project file both give exit code 1 and a message box, and the
        // window is never shown.
        EXPECT_EQ(r.exitCode, 1) << name;
        const json* box = find(r, "message_box");
        ASSERT_TRUE(box) << name << ": " << r.out;
        // An rfind starting at position 0 checks that the text begins with "Cannot Open" and the
        // name.
        EXPECT_EQ((*box)["text"].get<std::string>().rfind(std::string("Cannot Open ") + name, 0),
                  0u);
        EXPECT_FALSE(find(r, "window", "change", "shown"));
    }
}

TEST_F(PlayerTest, AnsweredDialogOpensTheProjectWhenNoneIsNamed) {
    writeProject("game.kvp");
    // With no project named, the answer step supplies the reply to the open dialog that start
    // brings up.
    writeText("s.txt", "answer open game.kvp\nstart\nwait 10\n");
    PlayerRun r = run("--headless --session s.txt");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json* dialog = find(r, "dialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ((*dialog)["kind"], "open");
    EXPECT_TRUE(find(r, "window", "change", "shown"));
}

TEST_F(PlayerTest, HelpAndVersion) {
    PlayerRun r = run("--help");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("--headless"), std::string::npos);
    r = run("--version");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(r.out.empty());
    // A scale of 0 is rejected as a usage error.
    r = run("--scale 0 --headless");
    EXPECT_EQ(r.exitCode, 2);
}

TEST_F(PlayerTest, HeadlessRunsRepeatTheirClockAndRandomNumbers) {
    kvr::document::Project p;
    p.settings.windowWidth = 64;
    p.settings.windowHeight = 48;
    kvr::document::Page page;
    page.pageName = "One";
    kvr::document::ObjectRecord clock;
    clock.kind = kvr::document::KIND_TEXT;
    clock.name = "CBK_Time24";
    clock.rect = {0, 0, 60, 20};
    page.objects.push_back(clock);
    kvr::script::ScriptLine line;
    line.opcode = kvr::script::OP_ASSIGN;
    // Two draws combined give a wide range of values, so two runs matching by chance is unlikely.
    line.argument = "r=rnd(30000)+rnd(30000)*30000";
    page.enterScript.append(line);
    p.pages.push_back(page);
    auto bytes = kvr::document::writer::writeProject(p);
    std::ofstream(dir_ / "clock.kvp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    writeText("session.txt", "start clock.kvp\nwait 2000\nvars\n");
    auto values = [](const PlayerRun& r) {
        std::map<std::string, json> byName;
        for (const json& e : r.events)
            if (e["event"] == "vars")
                for (const json& v : e["variables"]) byName[v["name"]] = v;
        return byName;
    };
    PlayerRun first = run("--headless --session session.txt");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    auto a = values(first);
    ASSERT_TRUE(a.count("r")) << first.out;
    // Two seconds after the fixed start date of headless runs.
    EXPECT_EQ(a["CBK_Time24"]["text"], "04:05:08");
    PlayerRun second = run("--headless --session session.txt");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // The whole variable map, including r and the clock text, must be identical across runs.
    EXPECT_EQ(values(second), a);
}
