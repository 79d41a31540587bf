// Application window objects: the window search's title rules, where the embedded window goes,
// and a host's life with the page, driven through a fake window system.
#include "presentation/application_windows.h"

#include <gtest/gtest.h>

#include "harness.h"
#include "platform/event_log.h"

using namespace kvr;
using namespace kvr::presentation;
using kvr::presentation::testing::Harness;

namespace {

// An owned window passes only when a wanted word is given and found, and an empty title never
// passes. Some system window titles are always refused. Wanted and excluded words match in any
// case, and an excluded word beats a wanted one.
TEST(AppWindowRules, TitleRules) {
    struct Case {
        const char* label;
        platform::WindowCandidate window;
        const char* mustContain;
        const char* mustNotContain;
        bool accepted;
    } cases[] = {
        {"any titled window", {"Editor", false}, "", "", true},
        {"owned window without a wanted word", {"Editor", true}, "", "", false},
        {"empty title", {"", false}, "", "", false},
        {"DDE window", {"DDE Server Window", false}, "", "", false},
        {"OLE window", {"OleMainThreadWndName", false}, "", "", false},
        {"DShow prefix", {"DShow filter", false}, "", "", false},
        {"wanted word in any case", {"My DOCUMENT - Writer", false}, "document", "", true},
        {"owned but wanted", {"Document", true}, "doc", "", true},
        {"wanted word missing", {"Splash", false}, "document", "", false},
        {"excluded word", {"Loading Writer", false}, "", "LOADING", false},
        {"excluded wins over wanted", {"Loading document", false}, "document", "loading", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(acceptsProgramWindow(c.window, c.mustContain, c.mustNotContain), c.accepted)
            << c.label;
    // Only the exact uppercase word or the "http:" and "ftp:" prefixes count, so lowercase
    // "browser" and "https:" do not.
    EXPECT_TRUE(isBrowserForm("BROWSER"));
    EXPECT_TRUE(isBrowserForm("http://example.org"));
    EXPECT_TRUE(isBrowserForm("ftp:x"));
    EXPECT_FALSE(isBrowserForm("browser"));
    EXPECT_FALSE(isBrowserForm("https:x"));  // only the two prefixes the format knows
}

TEST(AppWindowRules, PlacementPushesFrameCaptionAndMenuOutside) {
    const EmbedMetrics m{4, 4, 18, 19};
    AppWindowSettings s;
    // For a 200 by 100 host, the frame of 4 puts the window at -4,-4 and its far corner at
    // 204,104.
    EXPECT_EQ(embeddedPlacement(s, 200, 100, m, false), (gfx::Rect{-4, -4, 204, 104}));
    // With the last argument true the top moves up a further 18 (-4 - 18 = -22).
    EXPECT_EQ(embeddedPlacement(s, 200, 100, m, true), (gfx::Rect{-4, -22, 204, 104}));
    s.menuAbove = true;
    s.hiddenAbove = 5;
    s.addedBelow = 7;
    // menuAbove adds 19 and hiddenAbove 5 more (-22 - 19 - 5 = -46), and addedBelow moves the
    // bottom down by 7 (104 + 7 = 111). The left and right edges do not change.
    EXPECT_EQ(embeddedPlacement(s, 200, 100, m, true), (gfx::Rect{-4, -46, 204, 111}));
}

// A window system whose programs show one window after `showsAfter` searches.
struct FakeProgram : platform::EmbeddedProgram {
    // Points to the call list owned by FakeWindows, so each program's calls land in one shared
    // record.
    std::vector<std::string>* calls;
    std::string title;
    int showsAfter = 0;
    bool alive = true;
    bool found = false;
    explicit FakeProgram(std::vector<std::string>* c) : calls(c) {}
    bool running() override { return alive; }
    bool findWindow(const std::function<bool(const platform::WindowCandidate&)>& accepts) override {
        // The post-decrement fails the first `showsAfter` searches: with 2, the third search is
        // the first to apply the predicate, to the title as an unowned window.
        if (showsAfter-- > 0) return false;
        found = accepts({title, false});
        return found;
    }
    // Both a successful search and a live program are needed, so closing the program drops its
    // window.
    bool hasWindow() override { return found && alive; }
    // Records the host's left and top and the placement's top and bottom, which is enough for the
    // tests to check where things went.
    bool embed(const gfx::Rect& host, const gfx::Rect& placement) override {
        calls->push_back("embed " + std::to_string(host.left) + "," + std::to_string(host.top) +
                         " " + std::to_string(placement.top) + "," +
                         std::to_string(placement.bottom));
        return true;
    }
    void place(const gfx::Rect&) override { calls->push_back("place"); }
    void setVisible(bool v) override { calls->push_back(v ? "show" : "hide"); }
    bool postMessage(int m, long long w, long long l) override {
        calls->push_back("post " + std::to_string(m) + " " + std::to_string(w) + " " +
                         std::to_string(l));
        return true;
    }
    bool sendMenuCommand(int menu, int item, int sub) override {
        calls->push_back("menu " + std::to_string(menu) + " " + std::to_string(item) + " " +
                         std::to_string(sub));
        return false;
    }
    void close(bool askFirst, uint32_t) override {
        calls->push_back(askFirst ? "close asking" : "close");
        alive = false;
    }
};

// Starting "missing" fails with an error text. Any other program is recorded with its first
// argument and gets the current title and search count, so a test must change those before calling
// make.
struct FakeWindows : platform::ProgramWindows {
    std::vector<std::string> calls;
    std::string title = "Notes - Editor";
    int showsAfter = 2;
    std::unique_ptr<platform::EmbeddedProgram> start(const std::string& program,
                                                     const std::vector<std::string>& arguments,
                                                     std::string& error) override {
        if (program == "missing") {
            error = "No such file or directory";
            return nullptr;
        }
        calls.push_back("start " + program + (arguments.empty() ? "" : " " + arguments[0]));
        auto p = std::make_unique<FakeProgram>(&calls);
        p->title = title;
        p->showsAfter = showsAfter;
        return p;
    }
};

struct AppWindows : ::testing::Test {
    FakeWindows windows;  // outlives the presenter, whose hosts end their programs
    Harness h;
    document::ObjectRecord* app = nullptr;

    void make(bool withWindows, int closeMode, int askFirst) {
        document::Page& main = h.addPage("Main");
        app = &Harness::add(main, document::KIND_APPLICATION_WINDOW, "App", {10, 10, 110, 60});
        app->text = "notes";
        app->actionTarget = "todo.txt";
        app->styleA = 3;
        app->param4 = closeMode;
        app->param5 = askFirst;
        h.addPage("Other");
        h.make();
        if (withWindows) h.presenter->services().programWindows = &windows;
        h.presenter->start();
    }
};

TEST_F(AppWindows, ProgramWindowIsFoundEmbeddedAndSteered) {
    make(true, 0, 0);
    // The program starts as soon as the presenter starts, with the object's action target as its
    // argument.
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"start notes todo.txt"}));
    EXPECT_FALSE(h.presenter->appWindows().embedded(*app));
    // 400 ms of loop time covers the two failed searches and the successful one the fake needs.
    h.loop.advance(400);
    ASSERT_TRUE(h.presenter->appWindows().embedded(*app));
    // The host sits at the object's own left and top, 10,10.
    EXPECT_EQ(windows.calls[1], "embed 10,10 -3,50");
    // A pair of numbers becomes a posted message, with 0 as its last value. "0,2" and "1,2,3"
    // become menu commands, with a missing third value taken as 0. A single number, empty text and
    // an unknown object name add no call, so the last three calls are the three checked.
    h.run(
        "SendCommand(\"App\",\"273,1001\")\nSendCommand(\"App\",\"0,2\")\n"
        "SendCommand(\"App\",\"1,2,3\")\nSendCommand(\"App\",\"5\")\n"
        "SendCommand(\"App\",\"\")\nSendCommand(\"Nobody\",\"273,1\")");
    const std::vector<std::string> tail(windows.calls.end() - 3, windows.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"post 273 1001 0", "menu 0 2 0", "menu 1 2 3"}));

    // Leaving the page hides the host and keeps the program; coming back shows the same one.
    windows.calls.clear();
    h.run("Page(\"Other\")");
    h.run("Page(\"Main\")");
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"hide", "show"}));
}

TEST_F(AppWindows, ProgramClosingWithThePageIsAskedFirst) {
    // Close mode 1 and ask-first 1 make leaving the page close the program, asking first.
    make(true, 1, 1);
    h.loop.advance(400);
    ASSERT_TRUE(h.presenter->appWindows().embedded(*app));
    h.run("Page(\"Other\")");
    EXPECT_EQ(windows.calls.back(), "close asking");
    EXPECT_FALSE(h.presenter->appWindows().embedded(*app));
}

TEST_F(AppWindows, WindowThatNeverShowsLeavesTheHostEmpty) {
    // An empty title is always refused, so the search can never succeed.
    windows.title = "";  // only untitled windows: none passes
    make(true, 0, 0);
    // After 9 seconds the search is still being retried; by 11 seconds it has given up, with its
    // timer gone and nothing embedded.
    h.loop.advance(9000);
    EXPECT_TRUE(h.loop.hasTimer(TIMER_APP_WINDOW_SEARCH));  // still waiting
    h.loop.advance(2000);
    EXPECT_FALSE(h.presenter->appWindows().embedded(*app));
    EXPECT_FALSE(h.loop.hasTimer(TIMER_APP_WINDOW_SEARCH));
}

TEST_F(AppWindows, EmptyHostPaintsOpenAndAClickTriesAgain) {
    // Without a window system no program can start, so the host stays empty.
    make(false, 0, 0);
    gfx::Surface frame = h.render();
    const gfx::Rect host{10, 10, 110, 60};
    // Just inside the host's corner the empty host paints 0xC0C0C0.
    EXPECT_EQ(frame.colorAt(host.left + 1, host.top + 1), 0xC0C0C0u);
    // "Open" is written in black somewhere in the middle.
    int black = 0;
    // Counting black pixels checks that text was drawn without depending on the exact glyphs.
    for (int y = host.top; y < host.bottom; ++y)
        for (int x = host.left; x < host.right; ++x) black += frame.colorAt(x, y) == 0;
    EXPECT_GT(black, 10);
    // With a window system, the click starts the program.
    h.presenter->services().programWindows = &windows;
    // The click at 50,30 lies inside the host, so it is taken and starts the program.
    EXPECT_TRUE(h.presenter->appWindows().pointerDown(50, 30));
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"start notes todo.txt"}));
    // The host's right edge is 110, so a click at 150 is not the host's and returns false.
    EXPECT_FALSE(h.presenter->appWindows().pointerDown(150, 30));
}

TEST_F(AppWindows, HiddenObjectGetsNoHostUntilShown) {
    document::Page& main = h.addPage("Main");
    app = &Harness::add(main, document::KIND_APPLICATION_WINDOW, "App", {10, 10, 110, 60});
    app->text = "notes";
    // The object starts hidden, so no host and no program exist until Show.
    app->hidden = 1;
    app->hiddenOnEntry = 1;
    h.make();
    h.presenter->services().programWindows = &windows;
    h.presenter->start();
    EXPECT_TRUE(windows.calls.empty());
    h.run("Show(\"App\")");
    // With no action target the program is started without arguments.
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"start notes"}));
}

}  // namespace
