// Pointer and keyboard on a real presenter: what hovering, pressing and releasing do to objects,
// which media and click actions are asked for, edit boxes, paragraphs, bubbles and fades.
#include "presentation/interaction.h"

#include <gtest/gtest.h>

#include <vector>

#include "harness.h"
#include "platform/services.h"
#include "presentation/bubble_help.h"

using namespace kvr;
using namespace kvr::presentation;
using kvr::presentation::testing::Harness;

namespace {

// Records every media and click call as one string, in call order, so a test can compare the whole
// sequence with a single vector. The fixed result 7 from launch is what the click-action test
// later expects to find in CBK_ReturnVal.
struct Recorder : MediaActions, ClickActions {
    std::vector<std::string> calls;
    void perform(const std::string& s) override { calls.push_back("perform " + s); }
    void stopStream() override { calls.push_back("stop"); }
    void playOrResumeStream() override { calls.push_back("play"); }
    void togglePauseStream() override { calls.push_back("pause"); }
    void seekStream(int ms) override { calls.push_back("seek " + std::to_string(ms)); }
    // The operation is recorded as its integer value. The first test expects click modes 3 and 6
    // to arrive here as 2 and 5.
    void video(ObjectRecord& target, VideoOperation op) override {
        calls.push_back("video " + target.name + " " + std::to_string(static_cast<int>(op)));
    }
    void openProject(const std::string& path, const std::string& page) override {
        calls.push_back("open " + path + " page " + page);
    }
    void exitPlayer() override { calls.push_back("exit"); }
    void minimise() override { calls.push_back("minimise"); }
    int launch(const std::string& target, const std::string& argument, int mode) override {
        calls.push_back("launch " + target + " " + argument + " " + std::to_string(mode));
        return 7;
    }
};

// Harness with a live Interaction wired to the recorder, an in-memory clipboard and the harness's
// loop. ia stays null until start() runs.
struct Player : Harness {
    Recorder recorder;
    platform::MemoryClipboard clipboard;
    std::unique_ptr<Interaction> ia;

    // Builds the presenter and the Interaction, hooks page entry, then starts and renders once, so
    // the first event already finds drawn objects.
    Interaction& start(gfx::Size client = {200, 100}) {
        Presenter& p = make(client);
        InteractionServices s;
        s.loop = &loop;
        s.media = &recorder;
        s.actions = &recorder;
        s.clipboard = &clipboard;
        ia = std::make_unique<Interaction>(p, std::move(s));
        // The hook dereferences ia, so ia is created first. It is installed before p.start() so
        // that entering the start page already reaches pageEntered.
        p.setPageEnteredHook([this] { ia->pageEntered(); });
        p.start();
        render();
        return *ia;
    }
    // The move comes before the press, so hover effects such as the over-sound are recorded ahead
    // of the click's own calls.
    void click(int x, int y) {
        ia->pointerMove(x, y);
        ia->pointerDown(x, y, false);
        ia->pointerUp(x, y);
    }
    // The harness handles the timer first, then the interaction. The null check covers timers that
    // fire before start() has built it.
    void onTimer(int id) override {
        Harness::onTimer(id);
        if (ia) ia->onTimer(id);
    }
    // Searches whichever page is current, so after a page change it finds the new page's object of
    // that name.
    ObjectRecord& object(const std::string& name) {
        return *Stage::findObjectOnPage(*presenter->stage().currentPage(), name, false);
    }
};

// Objects are referred to while more are added: the page keeps room for them.
document::Page& addPage(Harness& h, const std::string& name) {
    // Room for 8 pages of 64 objects. Tests that stay within these counts keep valid references to
    // earlier pages and objects while adding more.
    h.project.pages.reserve(8);
    document::Page& page = h.addPage(name);
    page.objects.reserve(64);
    return page;
}

// A hot spot with interactive set, so a click on its rectangle reaches its sounds, click objects,
// action and scripts.
ObjectRecord& button(document::Page& page, const std::string& name, document::Rect rect) {
    ObjectRecord& o = Harness::add(page, KIND_HOT_SPOT, name, rect);
    o.interactive = 1;
    return o;
}

}  // namespace

TEST(Interaction, SoundsVideoModesAndMediaActionsReachTheMediaInterface) {
    Player h;
    document::Page& page = addPage(h, "P");
    ObjectRecord& b = button(page, "B", {0, 0, 50, 50});
    b.overSound = "over.wav";
    b.clickSound = "click.wav";
    b.clickObject = "Film";
    b.clickMode = 3;
    b.clickObject2 = "Film";
    b.clickMode2 = 6;
    Harness::add(page, KIND_VIDEO, "Film", {100, 0, 150, 50});
    // Six 10-pixel buttons on the row y 60..70 get action codes 13 to 18. The expected calls at
    // the end pair them in order with perform, stop, play, pause and the two 10000 ms seeks.
    const int actions[] = {13, 14, 15, 16, 17, 18};
    for (int i = 0; i < 6; ++i) {
        ObjectRecord& m = button(page, "M" + std::to_string(i), {i * 10, 60, i * 10 + 10, 70});
        m.action = actions[i];
        // Only the first button's target is empty. The other buttons' target never shows up in
        // their expected calls.
        m.actionTarget = i == 0 ? "" : "song.mp3";
    }
    Interaction& ia = h.start();
    h.click(10, 10);
    // Expected order: the hover sound, one video operation for each of the two click objects, then
    // the click sound.
    EXPECT_EQ(h.recorder.calls, (std::vector<std::string>{"perform over.wav", "video Film 2",
                                                          "video Film 5", "perform click.wav"}));
    h.recorder.calls.clear();
    // Clicks the centre of each media button: x 5, 15, ..., 55 at y 65.
    for (int i = 0; i < 6; ++i) h.click(i * 10 + 5, 65);
    (void)ia;
    EXPECT_EQ(h.recorder.calls, (std::vector<std::string>{"perform .mp3", "stop", "play", "pause",
                                                          "seek 10000", "seek -10000"}));
}

TEST(Interaction, ClickActionsNeedThePressAndTheReleaseOnTheSameObject) {
    Player h;
    document::Page& page = addPage(h, "P");
    ObjectRecord& open = button(page, "Open", {0, 0, 40, 40});
    open.action = 5;
    open.actionTarget = "other.kvp";
    open.actionArgument = "ignored, Intro";
    ObjectRecord& run = button(page, "Run", {50, 0, 90, 40});
    run.action = 1;
    run.actionTarget = "tool";
    run.actionArgument = "WAIT";
    run.script = h.compile("afterRun=1");
    ObjectRecord& shown = Harness::add(page, KIND_TEXT, "CBK_ReturnVal", {0, 80, 10, 90});
    shown.text = "-";
    ObjectRecord& minimise = button(page, "Min", {100, 0, 140, 40});
    minimise.action = 12;
    Interaction& ia = h.start();

    // Pressed on Open, released on Run: nothing happens.
    ia.pointerDown(10, 10, false);
    // The press landed on Open and the release on Run, so neither object counts as clicked.
    ia.pointerUp(60, 10);
    EXPECT_TRUE(h.recorder.calls.empty());

    h.click(10, 10);
    h.click(60, 10);
    h.click(110, 10);
    // The argument "ignored, Intro" yields page " Intro": the text after the comma with its
    // leading space, hence the two spaces in the expected call.
    EXPECT_EQ(h.recorder.calls, (std::vector<std::string>{"open other.kvp page  Intro",
                                                          "launch tool WAIT 1", "minimise"}));
    // The value 7 returned by launch is stored both as the variable and as the text of the object
    // named CBK_ReturnVal.
    EXPECT_EQ(h.number("CBK_ReturnVal"), 7);
    EXPECT_EQ(shown.text, "7");
    EXPECT_EQ(h.number("afterRun"), 1);  // the script runs after a run action
}

TEST(Interaction, AScriptThatHidesThePressedObjectOrLeavesThePageIsSafe) {
    Player h;
    document::Page& one = addPage(h, "One");
    ObjectRecord& hider = button(one, "Hider", {0, 0, 40, 40});
    hider.scriptA = h.compile("Hide(\"Hider\")");
    hider.clickObject = "Held";
    hider.clickMode = 0;
    // Held starts hidden.
    Harness::add(one, KIND_RECTANGLE, "Held", {0, 50, 10, 60}).hidden = 1;
    ObjectRecord& leaver = button(one, "Leaver", {50, 0, 90, 40});
    leaver.scriptA = h.compile("Page(\"Two\")");
    leaver.action = 9;
    document::Page& two = addPage(h, "Two");
    // Under has the same rectangle as Leaver, so the release of the click that changes page lands
    // on it.
    ObjectRecord& under = button(two, "Under", {50, 0, 90, 40});
    under.script = h.compile("underClicked=1");
    Interaction& ia = h.start();

    // Clicking Hider runs its script, which hides Hider between the press and the release.
    h.click(10, 10);
    EXPECT_EQ(h.object("Hider").hidden, 1);
    EXPECT_EQ(h.object("Held").hidden, 1);  // the release still hides what the press held
    h.click(10, 10);                        // a hidden object is never hit
    h.click(60, 10);
    EXPECT_EQ(h.currentPageName(), "Two");
    // The release fell on the new page's object, which was not pressed: no click there.
    EXPECT_EQ(h.number("underClicked"), -12345);
    // After shutDown the remaining pointer and key events must return without effect. The test
    // passes as long as none of them crashes.
    h.presenter->shutDown();
    h.click(60, 10);  // events after the project closed
    ia.keyDown("a", 0);
    ia.typed("b");
}

TEST(Interaction, AClickEndsAnIdleWait) {
    Player h;
    document::Page& page = addPage(h, "P");
    button(page, "B", {0, 0, 40, 40});
    addPage(h, "Idle");
    h.start();
    // The page timer is set with mode 3 and a 1000 ms delay. The click alone must bring the mode
    // back to 0.
    h.presenter->setPageTimer(3, 1000, "IF_IDLE");
    h.click(10, 10);
    EXPECT_EQ(h.presenter->pageTimerMode(), 0);
}

TEST(Interaction, HoverFadeShowsTheOpacitiesThenHides) {
    Player h;
    document::Page& page = addPage(h, "P");
    ObjectRecord& faded = Harness::add(page, KIND_BITMAP, "Faded", {0, 0, 10, 10});
    faded.opacity = 0.8;
    h.start();
    // The fade starts from opacity 0.5. The object's own 0.8 is only restored when the fade ends.
    h.presenter->startFade(page, faded, 0.5);
    std::vector<double> seen;
    for (int tick = 0; tick < 5; ++tick) {
        h.loop.advance(100);
        seen.push_back(faded.opacity);
        EXPECT_EQ(faded.hidden, 0);
    }
    // Each 100 ms tick multiplies the opacity by about 0.714. For example 0.5 × 0.714 ≈ 0.357 and
    // 0.357 × 0.714 ≈ 0.255. The 0.0005 tolerance matches three decimals.
    const double expected[] = {0.357, 0.255, 0.182, 0.130, 0.093};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(seen[static_cast<size_t>(i)], expected[i], 0.0005);
    // The sixth tick ends the fade: the object hides, its opacity returns to 0.8 and the fade
    // timer is gone.
    h.loop.advance(100);
    EXPECT_EQ(faded.hidden, 1);
    EXPECT_DOUBLE_EQ(faded.opacity, 0.8);
    EXPECT_FALSE(h.loop.hasTimer(TIMER_FADE_PAGE));
}

TEST(Interaction, BubbleKeepsForFivePixelsAndGoesAtSix) {
    BubbleHelp bubble;
    // A first offer only starts the delay timer; nothing is shown until delayElapsed.
    EXPECT_TRUE(bubble.offer("tip", {10, 10}).startTimer);
    bubble.moved({15, 10});  // five pixels: still pending, the point follows
    EXPECT_TRUE(bubble.delayElapsed().changed);
    EXPECT_TRUE(bubble.shown());
    EXPECT_EQ(bubble.anchor().x, 15);
    // The anchor is the remembered pointer point moved 20 pixels down: (15, 10) gives (15, 30).
    EXPECT_EQ(bubble.anchor().y, 30);
    // The distance is measured from x 15, the point that followed the earlier move, not from the
    // original 10.
    EXPECT_TRUE(bubble.moved({21, 10}).changed);  // six pixels from the remembered point
    EXPECT_FALSE(bubble.shown());
    // The same text waits for the pointer to leave the object; another text shows at once when
    // one is shown, and waits otherwise.
    EXPECT_FALSE(bubble.offer("tip", {21, 10}).startTimer);
    EXPECT_TRUE(bubble.offer("other", {22, 10}).startTimer);
    bubble.delayElapsed();
    // A different text offered while a bubble is shown replaces it at once, without a timer.
    BubbleHelp::Effect replaced = bubble.offer("third", {40, 40});
    EXPECT_TRUE(replaced.changed);
    EXPECT_FALSE(replaced.startTimer);
    EXPECT_EQ(bubble.text(), "third");
}

TEST(Interaction, EditBoxFiltersAndLimits) {
    struct Case {
        int filter;
        const char* typed;
        const char* kept;
    };
    // "\x01\xff" and "c" are separate literals because a hex escape takes every hex digit that
    // follows, so "\xffc" would be a single escape. Filter 1 keeps "-12" from "a.-12", filter 2
    // keeps "1e-5", and filter 0 drops the bytes 0x01 and 0xFF.
    const Case cases[] = {
        {1, "a.-12", "-12"},
        {2, "1e-5x", "1e-5"},
        {0,
         "ab\x01\xff"
         "c",
         "abc"},
    };
    for (const Case& c : cases) {
        Player h;
        document::Page& page = addPage(h, "P");
        ObjectRecord& box = Harness::add(page, KIND_EDIT_BOX, "Box", {0, 0, 150, 20});
        box.interactive = 1;
        // The case's filter goes into param3. actionTarget names the variable t$, which must
        // mirror the box text after typing.
        box.param3 = c.filter;
        box.transparent1 = 1;
        box.actionTarget = "t$";
        Interaction& ia = h.start();
        // The click focuses the box, so the typed characters go into it.
        h.click(5, 5);
        for (const char* p = c.typed; *p; ++p) {
            // Bytes above 127 are typed as the code page's characters.
            const unsigned char byte = static_cast<unsigned char>(*p);
            // A byte of 0x80 or above becomes two UTF-8 bytes with lead 0xC3. For example 0xFF
            // becomes 0xC3 0xBF.
            std::string utf8 = byte < 0x80 ? std::string(1, *p)
                                           : std::string{char(0xC3), char(0x80 + (byte & 0x3F))};
            ia.typed(utf8);
        }
        // The streamed typed text names the failing case.
        EXPECT_EQ(box.text, c.kept) << c.typed;
        EXPECT_EQ(h.text("t$"), c.kept);
    }
}

TEST(Interaction, AHundredThousandCharactersStayWithinTheBox) {
    Player h;
    document::Page& page = addPage(h, "P");
    ObjectRecord& fixed = Harness::add(page, KIND_EDIT_BOX, "Fixed", {0, 0, 80, 20});
    // Fixed has transparent1 and interactive set, Growing only interactive. Each receives the same
    // 100000 characters in one typed call.
    fixed.transparent1 = fixed.interactive = 1;
    ObjectRecord& growing = Harness::add(page, KIND_EDIT_BOX, "Growing", {0, 40, 80, 60});
    growing.interactive = 1;
    Interaction& ia = h.start();
    const std::string lots(100000, 'w');
    h.click(5, 5);
    ia.typed(lots);
    // Fixed's text must measure under 81 pixels, its own 80-pixel width, yet keep some text.
    EXPECT_LT(h.presenter->measureText(fixed.font, fixed.text).cx, 81);
    EXPECT_FALSE(fixed.text.empty());
    h.click(5, 45);
    ia.typed(lots);
    // Growing is held only below 200 pixels, the client width that start uses by default.
    EXPECT_LT(h.presenter->measureText(growing.font, growing.text).cx, 200);
}

TEST(Interaction, TabVisitsDrawnBoxesAndTheClipboardCopiesAndPastes) {
    Player h;
    document::Page& page = addPage(h, "P");
    ObjectRecord& a = Harness::add(page, KIND_EDIT_BOX, "A", {0, 0, 150, 20});
    a.text = "alpha";
    ObjectRecord& hiddenBox = Harness::add(page, KIND_EDIT_BOX, "Hidden", {0, 30, 150, 50});
    hiddenBox.hidden = hiddenBox.hiddenOnEntry = 1;  // never drawn: Tab passes it by
    ObjectRecord& b = Harness::add(page, KIND_EDIT_BOX, "B", {0, 60, 150, 80});
    b.text = "beta";
    a.interactive = b.interactive = 1;
    Interaction& ia = h.start();

    // The first Tab focuses the first drawn edit box, A.
    ia.keyDown("Tab", 0);
    EXPECT_EQ(ia.focusedEditBox(), &a);
    ia.keyDown("c", platform::kModCtrl);  // Tab selected all of it
    EXPECT_EQ(h.clipboard.text(), "alpha");
    ia.keyDown("Tab", 0);
    EXPECT_EQ(ia.focusedEditBox(), &b);
    // End puts the caret after "beta", so the paste appends: "beta" + "alpha".
    ia.keyDown("End", 0);
    ia.keyDown("v", platform::kModCtrl);
    EXPECT_EQ(b.text, "betaalpha");
    ia.keyDown("Tab", 0);
    EXPECT_EQ(ia.focusedEditBox(), &a);  // wraps to the first
    ia.keyDown("Escape", 0);
    EXPECT_EQ(ia.focusedEditBox(), nullptr);
    // A double click selects all of a box's text and focuses it.
    ia.pointerDown(5, 65, false);
    ia.pointerUp(5, 65);
    ia.pointerDown(5, 65, true);
    ia.pointerUp(5, 65);
    ia.typed("z");
    EXPECT_EQ(b.text, "z");
}

TEST(Interaction, ParagraphArrowRepeatsAfter200AndEvery50Ms) {
    Player h;
    document::Page& page = addPage(h, "P");
    ObjectRecord& para = Harness::add(page, KIND_PARAGRAPH, "Para", {0, 0, 100, 60});
    // Forty words wrap into more lines than the 60-pixel box shows, so there is room to scroll.
    for (int i = 0; i < 40; ++i) para.text += "word" + std::to_string(i) + " ";
    Interaction& ia = h.start();
    ObjectRuntime& rt = h.presenter->stage().runtime(para);
    ASSERT_GT(rt.paragraphLines.size(), 5u);
    ia.pointerDown(95, 55, false);  // the down arrow
    // The press itself scrolls one line at once.
    EXPECT_EQ(rt.paragraphFirstLine, 1);
    h.loop.advance(199);
    EXPECT_EQ(rt.paragraphFirstLine, 1);
    // The first repeat comes exactly 200 ms after the press.
    h.loop.advance(1);
    EXPECT_EQ(rt.paragraphFirstLine, 2);
    // After that a repeat comes every 50 ms, so 100 ms adds two lines: 2 → 4.
    h.loop.advance(100);
    EXPECT_EQ(rt.paragraphFirstLine, 4);
    // The release stops the repeat: 200 more ms change nothing and the repeat timer is gone.
    ia.pointerUp(95, 55);
    h.loop.advance(200);
    EXPECT_EQ(rt.paragraphFirstLine, 4);
    EXPECT_FALSE(h.loop.hasTimer(TIMER_PARAGRAPH_REPEAT));
    // One upward wheel step moves the first line from 4 to 1.
    ia.wheel(50, 30, 1);  // towards the top
    EXPECT_EQ(rt.paragraphFirstLine, 1);
}
