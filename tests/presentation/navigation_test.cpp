// Page lifecycle order, navigation by mode and by name, timers of pages and scripts.
#include <gtest/gtest.h>

#include <cstdio>

#include "harness.h"
#include "platform/event_log.h"
#include "presentation/key_shortcuts.h"

using namespace kvr;
using namespace kvr::presentation;
using kvr::presentation::testing::Harness;

namespace {

// Three pages whose scripts append a digit to `trace`: enter 1/2/3, leave 4/5/6.
void threePages(Harness& h) {
    // Each script multiplies trace by ten and appends its digit, so trace records the order in
    // which scripts ran. For example, 142 means enter page 1, leave page 1, enter page 2.
    for (int i = 1; i <= 3; ++i) {
        document::Page& p = h.addPage("Page " + std::to_string(i));
        p.enterScript = h.compile("trace = trace*10 + " + std::to_string(i));
        p.leaveScript = h.compile("trace = trace*10 + " + std::to_string(i + 3));
    }
}

}  // namespace

TEST(Navigation, LifecycleOrderOfScriptsAndPageChanges) {
    Harness h;
    threePages(h);
    Presenter& p = h.make();
    p.start();
    EXPECT_EQ(h.number("trace"), 1);  // the first page's entry script runs at start
    EXPECT_EQ(h.currentPageName(), "Page 1");

    // With a mode given and an empty name the mode decides; with mode -1 the name decides, as in
    // the calls below.
    p.switchPage(-1, -1, static_cast<int>(NavigationMode::Next), "");
    EXPECT_EQ(h.number("trace"), 142);  // leave page 1, then enter page 2
    EXPECT_EQ(p.stage().previousPageName, "Page 1");

    // LASTPAGE returns to the previous page, Page 1. It runs leave 2 and enter 1, which appends 5
    // and 1 to give 14251.
    p.switchPage(-1, -1, -1, "LASTPAGE");
    EXPECT_EQ(h.currentPageName(), "Page 1");
    EXPECT_EQ(h.number("trace"), 14251);

    // By name to the current page: leave and enter again, both scripts.
    p.switchPage(-1, -1, -1, "page 1");
    EXPECT_EQ(h.number("trace"), 1425141);

    // By mode to the same page (previous on the first page): no scripts, no change.
    h.evaluator.variables().setNumber("trace", 0);
    p.switchPage(-1, -1, static_cast<int>(NavigationMode::Previous), "");
    p.switchPage(-1, -1, static_cast<int>(NavigationMode::First), "");
    EXPECT_EQ(h.number("trace"), 0);
    EXPECT_EQ(h.currentPageName(), "Page 1");

    // A page that does not exist: the current page stays, no scripts.
    p.switchPage(-1, -1, -1, "Nowhere");
    EXPECT_EQ(h.currentPageName(), "Page 1");
    EXPECT_EQ(h.number("trace"), 0);

    // trace was reset to 0, so 43 is leave page 1 followed by enter page 3.
    p.switchPage(-1, -1, static_cast<int>(NavigationMode::Last), "");
    EXPECT_EQ(h.currentPageName(), "Page 3");
    EXPECT_EQ(h.number("trace"), 43);
}

TEST(Navigation, PageCommandsFromScripts) {
    Harness h;
    threePages(h);
    Presenter& p = h.make();
    p.start();
    h.run("NextPage()");
    EXPECT_EQ(h.currentPageName(), "Page 2");
    // Page names given to commands are matched without regard to case.
    h.run("Page(\"PAGE 3\")");
    EXPECT_EQ(h.currentPageName(), "Page 3");
    h.run("FirstPage()");
    EXPECT_EQ(h.currentPageName(), "Page 1");
    h.run("LastPage()");
    h.run("PrevPage()");
    EXPECT_EQ(h.currentPageName(), "Page 2");
    h.evaluator.variables().setText("target$", "Page 1");
    // An argument that names a text variable is replaced by that variable's value, here "Page 1".
    // The switch also updates CBK_PageName.
    h.run("Page(\"target$\")");
    EXPECT_EQ(h.currentPageName(), "Page 1");
    EXPECT_EQ(h.text("CBK_PageName"), "Page 1");
}

TEST(Navigation, EntryScriptWithGlideWaitsForTheDeferredStart) {
    Harness h;
    document::Page& page = h.addPage("Only");
    Harness::add(page, KIND_RECTANGLE, "Box", {0, 0, 10, 10});
    // MoveTo with a third value makes the entry script wait for the deferred start instead of
    // running inside start().
    page.enterScript = h.compile("started = 1\nMoveTo(\"Box\",\"20,0,2\")");
    Presenter& p = h.make();
    p.start();
    // -12345 is what the harness reports for a variable not yet set, so the script has not run.
    EXPECT_EQ(h.number("started"), -12345);  // deferred by 10 ms
    h.loop.advance(10);
    EXPECT_EQ(h.number("started"), 1);
    // After the deferred run, Box has been moved to left 20.
    EXPECT_EQ(page.objects[0].rect.left, 20);
}

TEST(Navigation, PageTimerTargetsAndExitTimer) {
    Harness h;
    threePages(h);
    Presenter& p = h.make();
    p.start();
    h.run("PageTimer(\"1000\",\"Page 3\")");
    // The page timer fires exactly at its delay, not one millisecond before, and then clears its
    // mode to 0.
    h.loop.advance(999);
    EXPECT_EQ(h.currentPageName(), "Page 1");
    h.loop.advance(1);
    EXPECT_EQ(h.currentPageName(), "Page 3");
    EXPECT_EQ(p.pageTimerMode(), 0);

    // Empty target: next page; a delay of 0 only cancels.
    h.run("FirstPage()");
    h.run("PageTimer(\"500\",\"\")");
    // The 500 ms timer to the next page is cancelled by the delay of 0, and nothing fires in the
    // following 2000 ms.
    h.run("PageTimer(\"0\",\"Page 3\")");
    h.loop.advance(2000);
    EXPECT_EQ(h.currentPageName(), "Page 1");
    // IF_IDLE also moves to the next page, here from Page 1 to Page 2.
    h.run("PageTimer(\"250\",\"IF_IDLE\")");
    h.loop.advance(250);
    EXPECT_EQ(h.currentPageName(), "Page 2");

    // IF_IDLE is cancelled by user action.
    h.run("PageTimer(\"100\",\"IF_IDLE\")");
    // userActed cancels only the IF_IDLE timer that is pending; the page stays.
    p.userActed();
    h.loop.advance(500);
    EXPECT_EQ(h.currentPageName(), "Page 2");

    // An expression delay is evaluated when the text is not a plain number.
    h.evaluator.variables().setNumber("d", 30);
    // "d*2" is evaluated to 60 ms, so the exit happens at 60 and not at 59.
    h.run("ExitTimer(\"d*2\")");
    h.loop.advance(59);
    EXPECT_FALSE(h.exited);
    h.loop.advance(1);
    EXPECT_TRUE(h.exited);
}

TEST(Navigation, ScriptTimersRunOnceAndSurviveSwitchesOnlyForMasterTargets) {
    Harness h;
    threePages(h);
    document::ObjectRecord& clock = Harness::add(h.project.pages[0], KIND_SCRIPT, "Clock", {});
    clock.script = h.compile("ticks = ticks + 1");
    document::ObjectRecord& master = Harness::add(h.project.masterPage, KIND_SCRIPT, "Beat", {});
    master.script = h.compile("beats = beats + 1");
    Presenter& p = h.make();
    p.start();
    // The name before '=' picks the timer slot; TimerB is slot 2.
    h.run("ScriptTimer(\"TimerB=Clock\",\"1000\")");
    EXPECT_EQ(p.scriptTimerTarget(2), "Clock");
    h.loop.advance(500);
    // Timer names are matched without regard to case, so this restarts TimerB. The 500 ms already
    // run do not count, and the tick comes 1000 ms after this call.
    h.run("ScriptTimer(\"timerb=Clock\",\"1000\")");  // replaces and restarts
    h.loop.advance(999);
    EXPECT_EQ(h.number("ticks"), -12345);
    h.loop.advance(1);
    EXPECT_EQ(h.number("ticks"), 1);
    h.loop.advance(5000);
    EXPECT_EQ(h.number("ticks"), 1);  // once only

    // A target with no page prefix belongs to the current page and is stopped by NextPage. "Master
    // Page::" targets survive the switch.
    h.run("ScriptTimer(\"Clock\",\"100\")");
    h.run("ScriptTimer(\"TimerA=Master Page::Beat\",\"100\")");
    h.run("NextPage()");
    h.loop.advance(200);
    EXPECT_EQ(h.number("ticks"), 1);  // bare target stopped by the switch
    EXPECT_EQ(h.number("beats"), 1);  // master target kept running
}

TEST(Navigation, PageLinks) {
    Harness h;
    threePages(h);
    h.project.pages[2].pageName = "Contact Us";
    document::ObjectRecord& s = Harness::add(h.project.pages[0], KIND_SCRIPT, "Go", {});
    s.script = h.compile("linked = 7");
    Presenter& p = h.make();
    p.start();
    p.followLink("page:back");  // no page with an empty name: stays
    EXPECT_EQ(h.currentPageName(), "Page 1");
    // The script name is decoded from %20, trimmed and matched without regard to case, so
    // "%20go%20" runs Go.
    p.followLink("script:%20go%20");
    EXPECT_EQ(h.number("linked"), 7);
    // Page names in links are also decoded and trimmed before matching.
    p.followLink("page: Contact%20Us ");
    EXPECT_EQ(h.currentPageName(), "Contact Us");
    p.followLink("page:first");
    EXPECT_EQ(h.currentPageName(), "Page 1");
    // A link with neither the page: nor the script: prefix leaves the current page unchanged.
    p.followLink("http://example.com");
    EXPECT_EQ(h.currentPageName(), "Page 1");
}

TEST(Navigation, ProjectWithoutPagesDoesNothing) {
    Harness h;
    Presenter& p = h.make();
    p.start();
    p.switchPage(-1, -1, 3, "");
    p.switchPage(-1, -1, -1, "x");
    // With no pages, commands that name objects, pages or matrices still let the script run to the
    // end without error.
    EXPECT_TRUE(
        h.run("Hide(\"a\")\nShow(\"Master "
              "Page::a\")\nMoveTo(\"a\",\"1,2\")\nNextPage()\nMatrixSet(\"m[1,1]\",\"3\")"));
    gfx::Surface frame = h.render();
    EXPECT_EQ(frame.at(0, 0), 0x123456u);  // nothing painted
}

TEST(Navigation, KeyboardShortcutsOfScriptObjects) {
    Harness h;
    document::Page& page = h.addPage("P");
    auto& esc = Harness::add(page, KIND_SCRIPT, "OnEscape", {});
    // Each shortcut object has transparent1 set and keeps the key's name in overObject.
    esc.transparent1 = 1;
    esc.overObject = "ESC";
    esc.script = h.compile("esc = esc + 1");
    auto& lower = Harness::add(page, KIND_SCRIPT, "Lower", {});
    lower.transparent1 = 1;
    lower.overObject = "a";  // stored in lower case: never matches
    lower.script = h.compile("lower = 1");
    auto& f2 = Harness::add(h.project.masterPage, KIND_SCRIPT, "Q", {});
    f2.transparent1 = 1;
    f2.transparent3 = 1;  // with Ctrl
    f2.overObject = "Q";
    f2.script = h.compile("f2 = 1");
    Presenter& p = h.make();
    p.start();
    // Escape matches the key stored as ESC, but only with no modifier pressed.
    EXPECT_TRUE(p.runKeyShortcut("Escape", platform::kModNone));
    EXPECT_FALSE(p.runKeyShortcut("Escape", platform::kModShift));
    EXPECT_FALSE(p.runKeyShortcut("a", platform::kModNone));
    EXPECT_TRUE(p.runKeyShortcut("F2", platform::kModCtrl));  // F2's code is that of "q"
    EXPECT_EQ(h.number("esc"), 1);
    EXPECT_EQ(h.number("lower"), -12345);
    EXPECT_EQ(h.number("f2"), 1);
    // A modifier key alone gives no shortcut name, and Return is stored as ENTER.
    EXPECT_EQ(shortcutKeyName("Shift_L"), "");
    EXPECT_EQ(shortcutKeyName("Return"), "ENTER");
}

TEST(Navigation, PageEventsAreLoggedInOrder) {
    Harness h;
    threePages(h);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // The log writes to an anonymous temporary file, which is flushed and rewound before being
    // read back whole.
    platform::EventLog log(file);
    Presenter& p = h.make();
    p.services().log = &log;
    p.start();
    h.run("NextPage()");
    std::fflush(file);
    std::rewind(file);
    std::string all;
    for (int c; (c = std::fgetc(file)) != EOF;) all.push_back(static_cast<char>(c));
    std::fclose(file);
    // Page indexes in the log start at 1, and the three events must appear in the order enter 1,
    // leave 1, enter 2.
    const size_t enter1 = all.find(R"("event":"page_enter","page":"Page 1","index":1)");
    const size_t leave1 = all.find(R"("event":"page_leave","page":"Page 1","index":1)");
    const size_t enter2 = all.find(R"("event":"page_enter","page":"Page 2","index":2)");
    ASSERT_NE(enter1, std::string::npos) << all;
    ASSERT_NE(leave1, std::string::npos) << all;
    ASSERT_NE(enter2, std::string::npos) << all;
    EXPECT_LT(enter1, leave1);
    EXPECT_LT(leave1, enter2);
}

namespace {
struct FakeMedia : PageMedia {
    std::vector<std::string> calls;
    // Each call is recorded as text in the order it was made. musicVolume always returns 80, which
    // becomes CBK_Volume.
    void playCdTrack(int track) override { calls.push_back("cd " + std::to_string(track)); }
    void playPageMusic(const std::string& file, bool loop) override {
        calls.push_back("music " + file + (loop ? " loop" : ""));
    }
    int musicVolume() override { return 80; }
};
}  // namespace

TEST(Navigation, ReservedObjectsAndPageSound) {
    Harness h;
    document::Page& one = h.addPage("One");
    one.pageMusic = "<SrcDir>song.mid";
    one.pageMusicLoop = 1;
    one.cdTrack = 3;
    h.addPage("Two");
    // Reserved objects are filled on the master layer, on the master page and on ordinary pages;
    // the lower-case "cbk_error" still shows CBK_Error.
    Harness::add(h.project.masterLayer, KIND_TEXT, "CBK_PageName", {0, 0, 1, 1});
    Harness::add(h.project.masterPage, KIND_TEXT, "CBK_Volume", {0, 0, 1, 1});
    Harness::add(h.project.pages[1], KIND_TEXT, "cbk_error", {0, 0, 1, 1});
    FakeMedia media;
    Presenter& p = h.make();
    p.services().media = &media;
    p.services().expandPath = [](const std::string& s) {
        // The rfind at 0 is a prefix test, and substr(8) drops the eight characters of "<SrcDir>".
        return s.rfind("<SrcDir>", 0) == 0 ? "/projects/" + s.substr(8) : s;
    };
    h.evaluator.variables().setNumber("CBK_Error", 5);
    p.start();
    EXPECT_EQ(h.project.masterLayer.objects[0].text, "One");
    EXPECT_EQ(h.project.masterPage.objects[0].text, "80");
    EXPECT_EQ(h.number("CBK_Volume"), 80);
    // When page One is entered, the CD track is started before the page music, and the music path
    // is expanded with the loop flag kept.
    EXPECT_EQ(media.calls, (std::vector<std::string>{"cd 3", "music /projects/song.mid loop"}));
    h.run("NextPage()");
    EXPECT_EQ(h.project.masterLayer.objects[0].text, "Two");
    EXPECT_EQ(h.project.pages[1].objects[0].text, "5");
    EXPECT_EQ(media.calls.size(), 2u);  // the second page has no sound of its own
}

TEST(Navigation, ClockObjectsShowTheServicesClock) {
    Harness h;
    h.addPage("One");
    // The lower-case object name still receives CBK_Time24.
    Harness::add(h.project.pages[0], KIND_TEXT, "cbk_time24", {0, 0, 80, 20});
    std::tm start{};
    start.tm_year = 101;
    start.tm_mon = 1;
    start.tm_mday = 3;
    start.tm_hour = 23;
    start.tm_min = 59;
    start.tm_sec = 59;
    // The clock starts at 23:59:59 and moves with the loop's time, so advancing the loop moves it
    // forward.
    platform::FixedStartClock clock(start, [&h] { return h.loop.now(); });
    h.clock = &clock;
    Presenter& p = h.make();
    p.start();
    EXPECT_EQ(h.text("CBK_Time24"), "23:59:59");
    EXPECT_EQ(h.project.pages[0].objects[0].text, "23:59:59");
    h.loop.advance(1000);  // two refreshes later the day has turned
    EXPECT_EQ(h.text("CBK_Time24"), "00:00:00");
    // Values without an object on the page are not published.
    EXPECT_EQ(h.text("CBK_DateLong"), "");
}
