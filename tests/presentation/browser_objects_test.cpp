// Browser objects over a scripted web engine: the addresses views are sent to, links handed to
// the player, back and forward only while the view allows them, the status strip, and where the
// pointer and the keyboard go. The real engine is exercised by the regression cases.
#include "presentation/browser_objects.h"

#include <gtest/gtest.h>

#include <vector>

#include "harness.h"

using namespace kvr;
using namespace kvr::presentation;
using kvr::presentation::testing::Harness;

namespace {

struct FakeView : BrowserView {
    BrowserViewClient& client;
    std::vector<std::string> calls;
    gfx::Surface surface{40, 20, 0x336699};
    explicit FakeView(BrowserViewClient& c) : client(c) {}
    void load(const std::string& a) override {
        calls.push_back("load " + a);
        // Like a web view, the view asks before it goes anywhere.
        if (!client.beforeNavigate(a)) calls.push_back("loaded");
    }
    void back() override { calls.push_back("back"); }
    void forward() override { calls.push_back("forward"); }
    void reload() override { calls.push_back("reload"); }
    void stop() override { calls.push_back("stop"); }
    void resize(int, int) override {}
    const gfx::Surface& picture() const override { return surface; }
    // Records the coordinates the view receives. The tests rely on these being relative to the
    // view: a press at 30,20 on an object whose top-left is 10,10 is recorded as "down 20,10".
    void pointer(BrowserPointer kind, int x, int y, BrowserButton, unsigned) override {
        const char* k = kind == BrowserPointer::Down ? "down"
                        : kind == BrowserPointer::Up ? "up"
                                                     : "move";
        calls.push_back(std::string(k) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    // Only the third integer is recorded; the tests never check the other wheel arguments.
    void wheel(int, int, int n, unsigned) override {
        calls.push_back("wheel " + std::to_string(n));
    }
    void key(const std::string& name, unsigned) override { calls.push_back("key " + name); }
    void text(const std::string& t) override { calls.push_back("text " + t); }
    void setFocus(bool f) override { calls.push_back(f ? "focus" : "blur"); }
};

// A dialog service whose file-open call remembers the filters it was given and returns `answer`.
// Leaving `answer` empty acts as the user cancelling. Every other dialog always cancels.
struct OneAnswerDialogs : platform::Dialogs {
    std::optional<std::string> answer;
    std::vector<std::pair<std::string, std::string>> filters;
    std::optional<std::string> openFile(const platform::FileDialogRequest& r) override {
        filters = r.filters;
        return answer;
    }
    std::optional<std::string> saveFile(const platform::FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<std::string> chooseFolder(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<uint32_t> chooseColour(uint32_t) override { return std::nullopt; }
};

// An engine that hands out FakeViews and keeps plain pointers to them. The unique_ptr it returns
// owns each view, so an entry in `views` is usable only while the player still holds that view.
struct FakeEngine : BrowserEngine {
    std::vector<FakeView*> views;
    BrowserViewOptions lastOptions;
    std::unique_ptr<BrowserView> createView(const BrowserViewOptions& o,
                                            BrowserViewClient& c) override {
        lastOptions = o;
        auto view = std::make_unique<FakeView>(c);
        views.push_back(view.get());
        return view;
    }
    // `pumps` counts how often the player drives the engine, and `busy` reports `loading`. The
    // pumping test sets these to measure how often the player pumps.
    void pump() override { ++pumps; }
    void settle(uint32_t) override {}
    bool busy() const override { return loading; }
    int pumps = 0;
    bool loading = false;
};

struct BrowserFixture : ::testing::Test {
    Harness h;
    FakeEngine engine;
    std::vector<platform::PostedMessage> posted;

    // Builds page One with a browser object at 10,10–110,60, which gives a 100×50 view, a script
    // object "start button" that sets `hit`, and a page Two to navigate to. `strip` sets
    // `transparent1`, which turns on the status strip. `colour2` and `colour3` are the strip and
    // progress colours the strip test looks for. The engine is installed before `enterStartPage`
    // because views are created on entering the page. `hostFileName` finds no file, so addresses
    // are not rewritten to host names.
    ObjectRecord& setUp(const std::string& start, bool strip = false) {
        document::Page& one = h.addPage("One");
        ObjectRecord& web = Harness::add(one, KIND_BROWSER, "web", {10, 10, 110, 60});
        web.text = start;
        web.transparent1 = strip ? 1 : 0;
        web.colour2 = 0xC0C0C0;
        web.colour3 = 0x0000FF;
        Harness::add(one, KIND_SCRIPT, "start button", {0, 0, 0, 0}).script = h.compile("hit = 1");
        Harness::add(h.addPage("Two"), KIND_TEXT, "t", {0, 0, 10, 10});
        h.make({200, 100});
        h.presenter->services().browser = &engine;
        h.presenter->services().hostFileName = [](const std::string&) { return std::string(); };
        h.presenter->enterStartPage(0);
        return h.project.pages[0].objects[0];
    }
    // The first view created; `at` throws if no view was made.
    FakeView& view() { return *engine.views.at(0); }
};

// The host function returns the host's spelling of a file, or an empty string when no file is
// found. With no host file found, the address passes through as given.
TEST(BrowserUri, AddressesBecomeUris) {
    auto none = [](const std::string&) { return std::string(); };
    auto found = [](const std::string& name) {
        return name == "/p/My Page.htm" ? std::string("/p/my page.HTM") : std::string();
    };
    struct Case {
        const char* address;
        std::function<std::string(const std::string&)> host;
        const char* uri;
    } cases[] = {
        {"http://example.org/a?b=1", none, "http://example.org/a?b=1"},
        {"page:Chapter%202", none, "page:Chapter%202"},
        {"  about:blank ", none, "about:blank"},
        {"", none, ""},
        {"/p/My Page.htm", found, "file:///p/my%20page.HTM"},
        {"/p/My Page.htm#part", found, "file:///p/my%20page.HTM#part"},
        {"/p/missing.htm", none, "file:///p/missing.htm"},
        // A single letter before ":" is a drive, not a scheme.
        {"C:\\web\\a.htm", none, nullptr},
    };
    for (const Case& c : cases) {
        const std::string uri = browserUri(c.address, c.host);
        if (c.uri != nullptr)
            EXPECT_EQ(uri, c.uri) << c.address;
        else
            EXPECT_EQ(uri.rfind("file://", 0), 0u) << c.address << " gave " << uri;
    }
}

TEST_F(BrowserFixture, StartAddressLoadsAndShowsInUrlPath) {
    setUp("http://example.org/");
    ASSERT_EQ(engine.views.size(), 1u);
    // Width 110 − 10 = 100 and height 60 − 10 = 50: the view gets the object's whole rectangle.
    EXPECT_EQ(engine.lastOptions.width, 100);
    EXPECT_EQ(engine.lastOptions.height, 50);
    EXPECT_EQ(view().calls, (std::vector<std::string>{"load http://example.org/", "loaded"}));
    EXPECT_EQ(h.text("CBK_URLpath"), "http://example.org/");
    // The picture is drawn over the object's rectangle.
    gfx::Surface frame = h.render();
    // (10,10) and (49,29) are the first and last pixels of the 40×20 picture when it is placed
    // unscaled at the object's top-left corner.
    EXPECT_EQ(frame.at(10, 10), 0x336699u);
    EXPECT_EQ(frame.at(49, 29), 0x336699u);
}

TEST_F(BrowserFixture, LinksGoToThePlayerLowerCased) {
    setUp("");
    // The trailing space is dropped, but the case is kept both in the view's load and in
    // CBK_URLpath. No "loaded" follows because `beforeNavigate` refused the link.
    h.run("Browser(\"web\",\"Script:Start%20Button \")");
    EXPECT_EQ(view().calls, (std::vector<std::string>{"load Script:Start%20Button"}));
    EXPECT_EQ(h.text("CBK_URLpath"), "Script:Start%20Button");
    // The hand-over message carries the lower-cased link; following it runs the script.
    h.presenter->followLink("script:start%20button");
    EXPECT_EQ(h.number("hit"), 1);
    h.run("Browser(\"web\",\"PAGE:next\")");
    EXPECT_EQ(h.text("CBK_URLpath"), "PAGE:next");
    h.presenter->followLink("page:next");
    EXPECT_EQ(h.currentPageName(), "Two");
}

TEST_F(BrowserFixture, BackAndForwardOnlyWhenTheViewAllowsThem) {
    ObjectRecord& web = setUp("");
    BrowserObjects& b = h.presenter->browsers();
    // Command names are matched without regard to case. These two are ignored because the view has
    // not yet reported that back or forward is possible.
    b.command(web, "back");
    b.command(web, "Forward");
    EXPECT_TRUE(view().calls.empty());
    // The view reports that back is possible and forward is not. After this only "back" reaches
    // the view, "refresh" becomes a reload, and "stop" always goes through.
    view().client.commandState(true, false);
    b.command(web, "BACK");
    b.command(web, "forward");
    b.command(web, "refresh");
    b.command(web, "stop");
    EXPECT_EQ(view().calls, (std::vector<std::string>{"back", "reload", "stop"}));
}

TEST_F(BrowserFixture, OpenFileNavigatesToTheChosenFileAndCancelDoesNothing) {
    ObjectRecord& web = setUp("");
    OneAnswerDialogs dialogs;
    h.presenter->services().dialogs = &dialogs;
    // The dialog answers nothing, which is a cancel, so nothing loads. The filters passed are
    // still recorded.
    h.presenter->browsers().command(web, "openfile");
    EXPECT_TRUE(view().calls.empty());
    ASSERT_EQ(dialogs.filters.size(), 2u);
    EXPECT_EQ(dialogs.filters[0].second, "*.htm;*.html");
    dialogs.answer = "/tmp/x y.html";
    h.presenter->browsers().command(web, "OpenFile");
    ASSERT_FALSE(view().calls.empty());
    // The chosen path becomes a file URI, with its space encoded as %20.
    EXPECT_EQ(view().calls[0], "load file:///tmp/x%20y.html");
}

TEST_F(BrowserFixture, StatusStripShowsProgress) {
    setUp("", true);
    // The strip's height is taken from the view, so the page shows less of the view.
    EXPECT_EQ(engine.lastOptions.height, 50 - kBrowserStatusHeight);
    // 50 of 100 fills the left half of the strip with the progress colour.
    view().client.progress(50, 100);
    gfx::Surface frame = h.render();
    // Strip at y 45..59: progress colour on the left half, strip colour on the right.
    EXPECT_EQ(frame.colorAt(20, 52), 0x0000FFu);
    EXPECT_EQ(frame.colorAt(90, 52), 0xC0C0C0u);
    EXPECT_EQ(frame.at(20, 20), 0x336699u);
    // Finishing the download clears the progress fill, leaving only the strip colour.
    view().client.downloadComplete();
    frame = h.render();
    EXPECT_EQ(frame.colorAt(20, 52), 0xC0C0C0u);
}

TEST_F(BrowserFixture, PointerAndKeyboardGoToTheFocusedView) {
    setUp("");
    BrowserObjects& b = h.presenter->browsers();
    // No view has the focus yet, so keys are not consumed.
    EXPECT_FALSE(b.keyDown("Return", 0));  // no focus yet
    // 5,5 lies outside the object (10..110 by 10..60), so the press is left to the page.
    EXPECT_FALSE(b.pointerDown(5, 5, false, 0));
    // A press inside gives the view the focus first, then the press at 30 − 10, 20 − 10 = 20,10.
    EXPECT_TRUE(b.pointerDown(30, 20, false, 0));
    // While the button is down the view keeps the pointer even outside its rectangle: 300 − 10 =
    // 290.
    EXPECT_TRUE(b.pointerMove(300, 300));  // the pressed view keeps the pointer
    EXPECT_TRUE(b.pointerUp(300, 300, false));
    EXPECT_TRUE(b.keyDown("Return", 0));
    // The key is consumed but nothing is sent; the character arrives through `typed` instead.
    EXPECT_TRUE(b.keyDown("a", 0));  // typed as text, not as a key
    EXPECT_TRUE(b.typed("a"));
    EXPECT_TRUE(b.keyDown("c", platform::kModCtrl));
    // 150,80 is outside the object: the view is blurred, and the press is not consumed.
    EXPECT_FALSE(b.pointerDown(150, 80, false, 0));  // a press elsewhere takes the focus away
    EXPECT_FALSE(b.keyDown("Return", 0));
    EXPECT_EQ(view().calls,
              (std::vector<std::string>{"focus", "down 20,10", "move 290,290", "up 290,290",
                                        "key Return", "text a", "key c", "blur"}));
}

TEST_F(BrowserFixture, LeavingThePageDropsTheView) {
    setUp("");
    h.presenter->goToPage(NavigationMode::Next);
    // Leaving the page removes the object's host together with its view.
    EXPECT_FALSE(h.presenter->browsers().hasHost(h.project.pages[0].objects[0]));
}

// No engine is installed and `browserUnavailable` is set, so the object gets a host but no view.
TEST(BrowserMissing, WithoutEngineTheObjectSaysSo) {
    Harness h;
    document::Page& one = h.addPage("One");
    Harness::add(one, KIND_BROWSER, "web", {10, 10, 110, 60});
    h.make({200, 100});
    h.presenter->services().browserUnavailable = "test";
    h.presenter->enterStartPage(0);
    ObjectRecord& web = h.project.pages[0].objects[0];
    EXPECT_TRUE(h.presenter->browsers().hasHost(web));
    EXPECT_FALSE(h.presenter->browsers().hasView(web));
    gfx::Surface frame = h.render();
    // 100,55 lies inside the object's rectangle.
    EXPECT_EQ(frame.colorAt(100, 55), 0xFFFFFFu);  // white, never blank page colour
    // "back" with no view does nothing and does not crash.
    h.presenter->browsers().command(web, "back");
}

TEST_F(BrowserFixture, TheEnginePumpsOftenOnlyWhileAViewLoads) {
    setUp("http://example.org/");
    // Pumps during 100 ms of (virtual) time, a view loading or not.
    auto pumpsIn100Ms = [&] {
        engine.pumps = 0;
        h.loop.advance(100);
        return engine.pumps;
    };
    // While nothing loads, 100 ms bring at most 11 pumps.
    EXPECT_LE(pumpsIn100Ms(), 11);
    engine.loading = true;
    pumpsIn100Ms();  // the next tick sees the load
    // While a view loads, the same 100 ms bring at least 90 pumps. The interval just after each
    // switch is discarded because the rate changes only on a later tick.
    EXPECT_GE(pumpsIn100Ms(), 90);
    engine.loading = false;
    pumpsIn100Ms();
    EXPECT_LE(pumpsIn100Ms(), 11);
}

}  // namespace
