// Effect objects on a page: timer 100 and its interval, stepping, pausing, hiding and page
// leave, and how a frame is drawn onto the object (unscaled, stretched or not at all).
#include "presentation/effect_objects.h"

#include <gtest/gtest.h>

#include "harness.h"

using namespace kvr;
using namespace kvr::presentation;
using kvr::presentation::testing::Harness;

namespace {

constexpr int kEffectTimer = 100;

document::ObjectRecord& addEffect(document::Page& page, const std::string& name,
                                  document::Rect rect, int effect, int intervalMs) {
    document::ObjectRecord& o = Harness::add(page, KIND_EFFECT, name, rect);
    o.styleA = effect;
    o.styleB = intervalMs;
    o.param3 = rect.right - rect.left;
    o.param4 = rect.bottom - rect.top;
    o.colour3 = 0x030201;  // plasma phases move
    return o;
}

uint64_t steps(Harness& h, const document::ObjectRecord& o) {
    const auto& view = h.presenter->stage().runtime(o).effect;
    return view && view->engine ? view->engine->generation() : 0;
}

TEST(EffectObjects, SharedTimerStepsShownUnpausedEffects) {
    Harness h;
    h.addPage("P");
    h.addPage("Q");
    document::Page& page = h.project.pages[0];
    addEffect(page, "Paused", {60, 0, 80, 20}, 0, 100).styleC = 1;
    addEffect(page, "A", {0, 0, 20, 20}, 0, 100);
    addEffect(page, "B", {30, 0, 50, 20}, 0, 300);  // started last: its interval wins
    h.make();
    h.presenter->start();
    EXPECT_TRUE(h.loop.hasTimer(kEffectTimer));
    h.render();  // the engines are made, each with its first frame
    document::ObjectRecord* paused = &h.project.pages[0].objects[0];
    document::ObjectRecord* a = &h.project.pages[0].objects[1];
    document::ObjectRecord* b = &h.project.pages[0].objects[2];
    EXPECT_EQ(steps(h, *a), 1u);
    h.loop.advance(299);
    EXPECT_EQ(steps(h, *a), 1u);
    h.loop.advance(1);
    EXPECT_EQ(steps(h, *a), 2u);
    EXPECT_EQ(steps(h, *b), 2u);
    EXPECT_EQ(steps(h, *paused), 1u);
    // The tick repaints the stepped objects' rectangles at once.
    EXPECT_EQ(h.presenter->invalidArea(), (gfx::Rect{0, 0, 50, 20}));

    // Hiding an Effect stops the timer; showing one starts it with its own interval.
    h.run("Hide(\"B\")");
    EXPECT_FALSE(h.loop.hasTimer(kEffectTimer));
    h.run("Show(\"A\")");
    h.loop.advance(100);
    EXPECT_EQ(steps(h, *a), 3u);
    EXPECT_EQ(steps(h, *b), 2u);  // hidden: not stepped

    // Leaving the page drops the engines and stops the timer.
    h.presenter->goToPageNamed("Q", true);
    EXPECT_FALSE(h.loop.hasTimer(kEffectTimer));
    EXPECT_EQ(h.presenter->stage().runtime(*a).effect, nullptr);
}

TEST(EffectObjects, HiddenOnEntryStartsNoTimer) {
    Harness h;
    document::Page& page = h.addPage("P");
    addEffect(page, "A", {0, 0, 20, 20}, 0, 100).hiddenOnEntry = 1;
    h.make();
    h.presenter->start();
    EXPECT_FALSE(h.loop.hasTimer(kEffectTimer));
}

TEST(EffectObjects, FrameIsStretchedToTheObject) {
    Harness h;
    document::Page& page = h.addPage("P");
    document::ObjectRecord& o = addEffect(page, "A", {0, 0, 300, 20}, 0, 100);
    o.param3 = 100;  // a 100-pixel frame on a 300-pixel object
    h.make({300, 40});
    h.presenter->start();
    const gfx::Surface shown = h.render();
    const auto& engine =
        *h.presenter->stage().runtime(h.project.pages[0].objects[0]).effect->engine;
    ASSERT_EQ(engine.frame().width, 100);
    ASSERT_EQ(engine.frame().height, 20);
    for (int x = 0; x < 300; ++x)
        ASSERT_EQ(shown.at(x, 0), engine.frame().at(x / 3, 19)) << x;  // the top row is the last
}

TEST(EffectObjects, NothingToDrawLeavesThePage) {
    struct Case {
        const char* name;
        document::Rect rect;
        int effect, param3, param4;
    } cases[] = {
        {"zero width", {10, 10, 10, 30}, 0, 100, 100},
        {"no maximum size", {10, 10, 30, 30}, 0, 0, 0},
        {"backwards", {30, 30, 10, 10}, 1, 100, 100},
        {"seed effect without a picture", {10, 10, 30, 30}, 3, 100, 100},
        {"huge", {0, 0, 2000000000, 2000000000}, 2, 2000000000, 2000000000},
    };
    for (const Case& c : cases) {
        Harness h;
        document::Page& page = h.addPage("P");
        page.backgroundColor = 0x00FF00;
        document::ObjectRecord& o = addEffect(page, "A", c.rect, c.effect, 100);
        o.param3 = c.param3;
        o.param4 = c.param4;
        h.make({40, 40});
        h.presenter->start();
        const gfx::Surface shown = h.render();
        h.loop.advance(100);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) ASSERT_EQ(shown.colorAt(x, y), 0x00FF00u) << c.name;
    }
}

}  // namespace
