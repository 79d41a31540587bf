// Page transitions on the virtual clock: the layer's frames over time, a click ending it, a
// transition onto the same page, one interrupted by another page change, and the plug-in effect
// with a real library and with a missing one.
#include "presentation/transitions.h"

#include <gtest/gtest.h>

#include "gfx/surface.h"
#include "harness.h"

using namespace kvr;
using namespace kvr::presentation;
using kvr::presentation::testing::Harness;

namespace {

constexpr gfx::Pixel kRed = 0xFF0000, kBlue = 0x0000FF;

// Pages "A" (red) and "B" (blue); A leaves with `effect` over `ms`.
Presenter& twoPages(Harness& h, int effect, int ms) {
    document::Page& a = h.addPage("A");
    a.backgroundColor = 0x0000FF;  // 0x00BBGGRR
    a.transition = effect;
    a.transitionTime = ms;
    document::Page& b = h.addPage("B");
    b.backgroundColor = 0xFF0000;
    Presenter& p = h.make({40, 30});
    p.enterStartPage(0);
    return p;
}

// What the window shows: the page with the layers over it.
gfx::Surface shown(Harness& h) {
    gfx::Surface frame = h.render();
    h.presenter->paintLayers(frame);
    return frame;
}

}  // namespace

TEST(Transitions, CrossFadeRunsOnItsTimerAndHides) {
    Harness h;
    Presenter& p = twoPages(h, 12, 500);
    p.switchPage(-1, -1, 3, "");
    ASSERT_EQ(h.currentPageName(), "B");
    ASSERT_TRUE(p.transitionBusy());
    EXPECT_EQ(p.transition().steps(), 16);
    EXPECT_EQ(p.transition().interval(), 31u);
    EXPECT_TRUE(p.takeLayersChanged());
    // Before the first tick the layer shows the old page.
    EXPECT_EQ(shown(h).at(5, 5), kRed);
    h.loop.advance(31 * 8);  // r = 16 … 9 rendered: alpha = 255 × 7 / 16 = 111
    const gfx::Pixel mid = shown(h).at(5, 5);
    EXPECT_EQ(mid >> 16, (255u * 144) >> 8);
    EXPECT_EQ(mid & 0xFF, (255u * 111) >> 8);
    h.loop.advance(31 * 9);  // the 17th tick renders r = 0 and hides the layer
    EXPECT_FALSE(p.transitionBusy());
    EXPECT_FALSE(h.loop.hasTimer(TIMER_TRANSITION));
    EXPECT_EQ(shown(h).at(5, 5), kBlue);
}

TEST(Transitions, ClickEndsAndPlainPagesRepaint) {
    Harness h;
    Presenter& p = twoPages(h, 3, 1000);
    p.switchPage(-1, -1, 3, "");
    ASSERT_TRUE(p.transitionBusy());
    EXPECT_TRUE(p.pressTransition());
    EXPECT_FALSE(p.transitionBusy());
    EXPECT_FALSE(h.loop.hasTimer(TIMER_TRANSITION));
    EXPECT_EQ(shown(h).at(5, 5), kBlue);
    EXPECT_FALSE(p.pressTransition());
    // Page B has no transition: going back is a plain repaint.
    p.switchPage(-1, -1, 2, "");
    EXPECT_FALSE(p.transitionBusy());
    EXPECT_EQ(shown(h).at(5, 5), kRed);
}

TEST(Transitions, SamePageAndInterruptedTransitions) {
    Harness h;
    Presenter& p = twoPages(h, 13, 100);
    // Onto the same page: the page is left and entered again under the layer.
    p.pageCommand("A");
    EXPECT_TRUE(p.transitionBusy());
    h.loop.advance(25 * 5);
    // Another page change while busy switches the page and leaves the transition running.
    p.switchPage(-1, -1, 3, "");
    EXPECT_EQ(h.currentPageName(), "B");
    EXPECT_TRUE(p.transitionBusy());
    h.loop.advance(25 * 7);
    EXPECT_FALSE(p.transitionBusy());
    EXPECT_EQ(shown(h).at(5, 5), kBlue);
    // Shutting down during a transition stops its timer.
    p.switchPage(-1, -1, 2, "");
    p.switchPage(-1, -1, 3, "");
    EXPECT_TRUE(p.transitionBusy());
    p.shutDown();
    EXPECT_FALSE(p.transitionBusy());
    EXPECT_FALSE(h.loop.hasTimer(TIMER_TRANSITION));
}

TEST(Transitions, EveryEffectStartsAndEnds) {
    for (int effect = 1; effect <= 19; ++effect) {
        SCOPED_TRACE(effect);
        Harness h;
        Presenter& p = twoPages(h, effect, effect % 2 ? 100 : -3);
        p.switchPage(-1, -1, 3, "");
        EXPECT_TRUE(p.transitionBusy());
        h.loop.advance(5000);
        EXPECT_FALSE(p.transitionBusy());
        EXPECT_EQ(shown(h).at(5, 5), kBlue);
    }
}

TEST(Transitions, PluginEffectCallsTheLibrary) {
    Harness h;
    Presenter& p = twoPages(h, 18, 100);
    h.project.pages[0].transitionPicture = KVR_TEST_TRANSITION_LIB;
    h.project.pages[0].transitionParam1 = 7;
    p.switchPage(-1, -1, 3, "");
    ASSERT_TRUE(p.transitionBusy());
    ASSERT_TRUE(p.transition().library().loaded());
    h.loop.advance(25 * 5);  // t = 0.5: the left half shows the new page
    gfx::Surface frame = shown(h);
    EXPECT_EQ(frame.at(5, 5), kBlue);
    EXPECT_EQ(frame.at(35, 5), kRed);
    h.loop.advance(25 * 6);
    EXPECT_FALSE(p.transitionBusy());
}

TEST(Transitions, PluginEffectWithoutItsLibraryShowsTheOldPage) {
    Harness h;
    Presenter& p = twoPages(h, 18, 100);
    h.project.pages[0].transitionPicture = "Missing.dll";
    p.switchPage(-1, -1, 3, "");
    ASSERT_TRUE(p.transitionBusy());
    EXPECT_FALSE(p.transition().library().loaded());
    h.loop.advance(25 * 10);
    EXPECT_TRUE(p.transitionBusy());
    EXPECT_EQ(shown(h).at(5, 5), kRed);
    h.loop.advance(25);
    EXPECT_FALSE(p.transitionBusy());
}

TEST(Transitions, LibraryCandidates) {
    const std::vector<std::string> bare = transitionLibraryCandidates("Fade.dll", "/p");
    const std::vector<std::string> expected{"/p/Fade.so",         "/p/Fade.dll",
                                            "/p/Fade.so",         "/p/Fade.dll",
                                            "/p/Plugins/Fade.so", "/p/Plugins/Fade.dll"};
    EXPECT_EQ(bare, expected);
    const std::vector<std::string> full = transitionLibraryCandidates("C:\\x\\Wipe.so", "/p");
    EXPECT_EQ(full.front(), "C:\\x\\Wipe.so");
    EXPECT_EQ(full.back(), "/p/Plugins/Wipe.so");
    EXPECT_TRUE(transitionLibraryCandidates("", "/p").empty());
}
